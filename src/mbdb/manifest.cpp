// The layout-independent lookups of a manifest.
#include "mbdb/manifest.h"

#include <algorithm>
#include <tuple>

namespace {

// Orders positions by the domain and path of their entries, then by position, so that the
// first of equal keys is the first in file order.
struct DomainPathLess {
    const std::vector<const ManifestRecord*>* entries;

    bool operator()(size_t a, size_t b) const {
        const ManifestRecord& left = *(*entries)[a];
        const ManifestRecord& right = *(*entries)[b];
        return std::tie(left.domain, left.path, a) < std::tie(right.domain, right.path, b);
    }
};

}  // namespace

void Manifest::AddEntry(const ManifestRecord* entry) {
    entries.push_back(entry);
}

const Manifest::PathIndexMap& Manifest::PathIndex() const {
    std::call_once(pathIndexOnce, [this] {
        for (const ManifestRecord* entry : entries) {
            pathIndex[entry->path] = entry;
        }
    });
    return pathIndex;
}

int Manifest::OpenContent(const ManifestRecord& entry, FileCheck* check) const {
    const std::string path = BackedUpFilePath(entry);
    // Every layout keeps content below its folder; the part after it is what is checked.
    if (path.size() <= folderPath.size() || path.compare(0, folderPath.size(), folderPath) != 0) {
        if (check != nullptr) {
            *check = FileCheck::kMissing;
        }
        return -1;
    }
    return OpenInsideFolder(folderPath, path.substr(folderPath.size()), check);
}

bool Manifest::HasContent(const ManifestRecord& entry, uint64_t* size) const {
    const std::string path = BackedUpFilePath(entry);
    if (path.size() <= folderPath.size() || path.compare(0, folderPath.size(), folderPath) != 0) {
        return false;
    }
    return RegularFileInside(folderPath, path.substr(folderPath.size()), size);
}

std::string Manifest::CheckedContentPath(const ManifestRecord& entry) const {
    return HasContent(entry) ? BackedUpFilePath(entry) : std::string();
}

bool Manifest::Details(const ManifestRecord&, ManifestDetails*) const {
    return false;
}

bool Manifest::Holds(const ManifestRecord& entry) const {
    BuildDomainOrder();
    auto below =
        std::lower_bound(domainOrder.begin(), domainOrder.end(), 0, [&](size_t position, int) {
            const ManifestRecord& other = *entries[position];
            return std::tie(other.domain, other.path) < std::tie(entry.domain, entry.path);
        });
    for (auto it = below; it != domainOrder.end(); ++it) {
        const ManifestRecord* other = entries[*it];
        if (other->domain != entry.domain || other->path != entry.path) {
            break;
        }
        if (other == &entry) {
            return true;
        }
    }
    return false;
}

const ManifestRecord* Manifest::FindFirstByPath(const std::string& path) const {
    for (const ManifestRecord* entry : entries) {
        if (entry->path == path) {
            return entry;
        }
    }
    return nullptr;
}

const ManifestRecord* Manifest::FindByIndex(const std::string& path) const {
    const PathIndexMap& index = PathIndex();
    auto found = index.find(path);
    return found == index.end() ? nullptr : found->second;
}

void Manifest::BuildDomainOrder() const {
    std::call_once(domainOrderOnce, [this] {
        domainOrder.resize(entries.size());
        for (size_t i = 0; i < entries.size(); ++i) {
            domainOrder[i] = i;
        }
        std::sort(domainOrder.begin(), domainOrder.end(), DomainPathLess{&entries});
    });
}

const ManifestRecord* Manifest::FindFirst(const std::string& domain,
                                          const std::string& path) const {
    BuildDomainOrder();
    auto below =
        std::lower_bound(domainOrder.begin(), domainOrder.end(), 0, [&](size_t position, int) {
            const ManifestRecord& entry = *entries[position];
            return std::tie(entry.domain, entry.path) < std::tie(domain, path);
        });
    if (below == domainOrder.end()) {
        return nullptr;
    }
    const ManifestRecord* entry = entries[*below];
    return entry->domain == domain && entry->path == path ? entry : nullptr;
}

std::vector<const ManifestRecord*> Manifest::EntriesOfDomain(const std::string& domain) const {
    BuildDomainOrder();
    auto below =
        std::lower_bound(domainOrder.begin(), domainOrder.end(), 0,
                         [&](size_t position, int) { return entries[position]->domain < domain; });
    std::vector<size_t> positions;
    for (auto it = below; it != domainOrder.end() && entries[*it]->domain == domain; ++it) {
        positions.push_back(*it);
    }
    std::sort(positions.begin(), positions.end());
    std::vector<const ManifestRecord*> found;
    found.reserve(positions.size());
    for (size_t position : positions) {
        found.push_back(entries[position]);
    }
    return found;
}

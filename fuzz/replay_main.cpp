// Runs a fuzz target over every file of the folders given on the command line, so that
// the kept inputs (seeds and crashes once found) are replayed by the ordinary tests. An
// empty input is always run first. "--nested-arrays=N" adds two inputs made here rather than
// kept as files: N nested arrays as an XML and as a binary property list (the deep-nesting
// input that overflowed the property-list library's recursive parser).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

void Run(const std::string& bytes) {
    // libFuzzer never passes a null pointer, not even for an empty input.
    static const uint8_t kEmpty = 0;
    LLVMFuzzerTestOneInput(bytes.empty() ? &kEmpty : reinterpret_cast<const uint8_t*>(bytes.data()),
                           bytes.size());
}

void PutBigEndian(std::string* out, uint64_t value, size_t width) {
    for (size_t i = width; i-- > 0;) {
        out->push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    }
}

std::string NestedXml(size_t depth) {
    std::string text = "<?xml version=\"1.0\"?><plist version=\"1.0\">";
    for (size_t i = 0; i < depth; ++i) {
        text += "<array>";
    }
    for (size_t i = 0; i < depth; ++i) {
        text += "</array>";
    }
    return text + "</plist>";
}

std::string NestedBinary(size_t depth) {
    std::string bytes = "bplist00";
    for (size_t i = 0; i < depth; ++i) {
        bytes.push_back(static_cast<char>(0xA1));
        PutBigEndian(&bytes, i + 1, 4);
    }
    bytes.push_back(static_cast<char>(0xA0));
    const size_t table = bytes.size();
    for (size_t i = 0; i <= depth; ++i) {
        PutBigEndian(&bytes, 8 + i * 5, 4);
    }
    bytes.append(6, '\0');
    bytes.push_back(4);
    bytes.push_back(4);
    PutBigEndian(&bytes, depth + 1, 8);
    PutBigEndian(&bytes, 0, 8);
    PutBigEndian(&bytes, table, 8);
    return bytes;
}

}  // namespace

int main(int argc, char** argv) {
    int inputs = 0;
    Run(std::string());
    ++inputs;
    for (int i = 1; i < argc; ++i) {
        const char kNested[] = "--nested-arrays=";
        if (std::strncmp(argv[i], kNested, sizeof kNested - 1) == 0) {
            const size_t depth = std::strtoul(argv[i] + sizeof kNested - 1, nullptr, 10);
            Run(NestedXml(depth));
            Run(NestedBinary(depth));
            inputs += 2;
            continue;
        }
        for (const auto& entry : std::filesystem::recursive_directory_iterator(argv[i])) {
            if (!entry.is_regular_file()) {
                continue;
            }
            std::ifstream in(entry.path(), std::ios::binary);
            const std::string bytes((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
            Run(bytes);
            ++inputs;
        }
    }
    std::printf("replayed %d inputs\n", inputs);
    return 0;
}

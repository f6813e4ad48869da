// The skin reader: expat walks the file, and every start tag with attributes makes one
// entry under the path of element names that leads to it.
#include "common/skin.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include <expat.h>

#include "common/string_util.h"
#include "tav_tool.h"

namespace {

SkinTable& ProgramSkinTable() {
    static SkinTable table;
    return table;
}

struct ParseState {
    SkinTable* table;
    // Keys of the open elements, outermost first.
    std::vector<std::string> keys;
};

void XMLCALL OnStartElement(void* userData, const XML_Char* name, const XML_Char** attributes) {
    ParseState* state = static_cast<ParseState*>(userData);
    const std::string parent = state->keys.empty() ? std::string() : state->keys.back();
    state->keys.push_back(parent + "/" + name);
    if (attributes == nullptr || attributes[0] == nullptr) {
        return;
    }
    SkinEntry entry;
    for (int i = 0; attributes[i] != nullptr && attributes[i + 1] != nullptr; i += 2) {
        const int32_t value = StringUtil::ToInt(attributes[i + 1]);
        if (std::strcmp(attributes[i], "x") == 0) {
            entry.x = value;
        } else if (std::strcmp(attributes[i], "y") == 0) {
            entry.y = value;
        } else if (std::strcmp(attributes[i], "width") == 0) {
            entry.width = value;
        } else {
            entry.height = value;
        }
    }
    std::unique_ptr<SkinEntry>& slot = (*state->table)[state->keys.back()];
    if (slot) {
        *slot = entry;
    } else {
        slot = std::make_unique<SkinEntry>(entry);
    }
}

void XMLCALL OnEndElement(void* userData, const XML_Char* /*name*/) {
    ParseState* state = static_cast<ParseState*>(userData);
    if (!state->keys.empty()) {
        state->keys.pop_back();
    }
}

struct ParserDeleter {
    void operator()(XML_Parser parser) const { XML_ParserFree(parser); }
};
struct FileCloser {
    void operator()(FILE* file) const { fclose(file); }
};

}  // namespace

int LoadSkin(const wxString& path) {
    return LoadSkin(path, &ProgramSkinTable());
}

int LoadSkin(const wxString& path, SkinTable* table) {
    const std::string utf8Path = StringUtil::ToUtf8(path);
    std::unique_ptr<FILE, FileCloser> file(TAVfopen(utf8Path.c_str(), "r"));
    if (!file) {
        return -1;
    }
    std::unique_ptr<XML_ParserStruct, ParserDeleter> parser(XML_ParserCreate(nullptr));
    if (!parser) {
        return 0;
    }
    ParseState state{table, {}};
    XML_SetUserData(parser.get(), &state);
    XML_SetElementHandler(parser.get(), OnStartElement, OnEndElement);

    std::vector<char> buffer(1024);
    while (!feof(file.get())) {
        const size_t length = fread(buffer.data(), 1, buffer.size(), file.get());
        if (XML_Parse(parser.get(), buffer.data(), static_cast<int>(length), 0) ==
            XML_STATUS_ERROR) {
            fprintf(stderr, "%s at line %lu ->%s\n",
                    XML_ErrorString(XML_GetErrorCode(parser.get())),
                    static_cast<unsigned long>(XML_GetCurrentLineNumber(parser.get())),
                    utf8Path.c_str());
            break;
        }
        if (ferror(file.get())) {
            break;
        }
    }
    // A document cut short in the middle is not reported: the final piece's result is
    // deliberately not looked at.
    XML_Parse(parser.get(), nullptr, 0, 1);
    return 0;
}

const SkinEntry* GetSkinEntry(const wxString& key) {
    return GetSkinEntry(ProgramSkinTable(), key);
}

const SkinEntry* GetSkinEntry(const SkinTable& table, const wxString& key) {
    const auto found = table.find(StringUtil::ToUtf8(key));
    return found == table.end() ? nullptr : found->second.get();
}

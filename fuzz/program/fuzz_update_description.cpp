// Fuzz target: the update description (an XML document fetched from the update server) on
// arbitrary bytes, and the comparison of the version it names with the program's.
#include <cstddef>
#include <cstdint>
#include <string>

#include <wx/init.h>
#include <wx/log.h>

#include "domain/domain_option.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static wxInitializer initializer;
    wxLogNull quiet;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const wxString version = DomainOption::ReadLatestVersion(bytes);
    DomainOption::CompareVersions(version, "2.1.17");
    DomainOption::CompareVersions("2.1.17", version);
    return 0;
}

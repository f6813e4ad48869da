// The program-wide options pointer.
#include "app/program_option.h"

namespace {

DomainOption* programOption = nullptr;

}  // namespace

DomainOption* GetDomainOption() {
    return programOption;
}

void SetDomainOption(DomainOption* option) {
    programOption = option;
}

// The forms of a host's setting that `--show FORM[,FORM]` chooses for the text of --host: each
// follows the host's two lines of figures, in the order of kHostForms, where the match has it.
// Without --show the text has the ip link command and the registers, as it always had.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace vq::cli {

enum class HostForm : std::uint8_t { Ip, Networkd, PythonCan, PcanBasic, Registers };

struct HostFormName {
    HostForm form;
    std::string_view name; // as --show takes it
};

inline constexpr HostFormName kHostForms[] = {
    {HostForm::Ip, "ip"},
    {HostForm::Networkd, "networkd"},
    {HostForm::PythonCan, "python-can"},
    {HostForm::PcanBasic, "pcan-basic"},
    {HostForm::Registers, "registers"},
};

// A set of forms.
class HostForms {
public:
    constexpr HostForms() = default;
    constexpr HostForms(std::initializer_list<HostForm> forms) {
        for (const HostForm form : forms) {
            Add(form);
        }
    }
    constexpr void Add(HostForm form) { bits_ |= 1U << static_cast<unsigned>(form); }
    constexpr bool Has(HostForm form) const {
        return (bits_ >> static_cast<unsigned>(form) & 1) != 0;
    }
    constexpr bool empty() const { return bits_ == 0; }

private:
    unsigned bits_ = 0;
};

inline constexpr HostForms kDefaultHostForms{HostForm::Ip, HostForm::Registers};

// The forms of "networkd,python-can". Throws InvalidArgument naming a name that is no form, or
// an empty name, with the names there are.
HostForms ReadHostForms(std::string_view text);

// "{ip,networkd,python-can,pcan-basic,registers}", as --help lists a set of names.
std::string HostFormSet();

} // namespace vq::cli

/*
 * Turns the comma-joined names of --show into a set of forms, and builds the list of names it
 * accepts. Both walk kHostForms, so a row added there is read and listed alike.
 */
#include "cli/host_forms.h"

#include "runtime/errors.h"
#include "runtime/shown_text.h"

namespace vq::cli {

HostForms ReadHostForms(std::string_view text) {
    HostForms forms;
    for (;;) {
        const std::size_t comma = text.find(',');
        // Without a comma, substr takes the whole rest. An empty piece, as after the comma of
        // "ip,", matches no row and is refused.
        const std::string_view name = text.substr(0, comma);
        bool known = false;
        for (const HostFormName& form : kHostForms) {
            if (name == form.name) {
                forms.Add(form.form);
                known = true;
            }
        }
        if (!known) {
            throw InvalidArgument("\"" + ShownText(name) + "\" is no form: FORM is one of " +
                                  HostFormSet());
        }
        if (comma == std::string_view::npos) {
            return forms;
        }
        text.remove_prefix(comma + 1);
    }
}

std::string HostFormSet() {
    std::string set;
    for (const HostFormName& form : kHostForms) {
        set.append(set.empty() ? "{" : ",").append(form.name);
    }
    return set + '}';
}

} // namespace vq::cli

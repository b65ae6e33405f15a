/*
 * Binds the CUPS functions at run time through dlopen and dlsym, and words the cause of a failed
 * request. The first successful TheCups call fills one function table, and later calls return that
 * same table. FailureReason takes the table as an argument and uses Failed to choose between the
 * IPP status and the connection's error.
 */
#include "runtime/forms/cups_library.h"

#include "runtime/forms/form.h"
#include "runtime/forms/print_texts.h"

#include <dlfcn.h>

#include <system_error>
#include <type_traits>

namespace vq::forms::print {
namespace {

// Loads libcups once; it stays loaded for the rest of the run.
Cups LoadCups() {
    // RTLD_NOW binds the library's own undefined functions here, so an unmet one fails the load
    // instead of a later call.
    void* library = dlopen("libcups.so.2", RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        throw WindowError(text::CupsMissing(dlerror()));
    }
    const auto resolve = [library](auto& function, const char* name) {
        // The pointer type comes from the field passed in. The cast checks nothing, so each name
        // below must be the function its field was declared from.
        function =
            reinterpret_cast<std::remove_reference_t<decltype(function)>>(dlsym(library, name));
        if (function == nullptr) {
            throw WindowError(text::CupsMissing(dlerror()));
        }
    };
    Cups cups{};
    resolve(cups.server, "cupsServer");
    resolve(cups.port, "ippPort");
    resolve(cups.encryption, "cupsEncryption");
    resolve(cups.user, "cupsUser");
    resolve(cups.connect, "httpConnect2");
    resolve(cups.setTimeout, "httpSetTimeout");
    resolve(cups.close, "httpClose");
    resolve(cups.httpError, "httpError");
    resolve(cups.lastError, "cupsLastError");
    resolve(cups.lastErrorString, "cupsLastErrorString");
    resolve(cups.getNamedDest, "cupsGetNamedDest");
    resolve(cups.freeDests, "cupsFreeDests");
    resolve(cups.copyDestInfo, "cupsCopyDestInfo");
    resolve(cups.freeDestInfo, "cupsFreeDestInfo");
    resolve(cups.getOption, "cupsGetOption");
    resolve(cups.findDestDefault, "cupsFindDestDefault");
    resolve(cups.getDestMediaByName, "cupsGetDestMediaByName");
    resolve(cups.encodeOptions, "cupsEncodeOptions2");
    resolve(cups.sendRequest, "cupsSendRequest");
    resolve(cups.writeRequestData, "cupsWriteRequestData");
    resolve(cups.getResponse, "cupsGetResponse");
    resolve(cups.doRequest, "cupsDoRequest");
    resolve(cups.cancelJob, "cupsCancelJob2");
    resolve(cups.newRequest, "ippNewRequest");
    resolve(cups.deleteIpp, "ippDelete");
    resolve(cups.length, "ippLength");
    resolve(cups.addString, "ippAddString");
    resolve(cups.addStrings, "ippAddStrings");
    resolve(cups.addInteger, "ippAddInteger");
    resolve(cups.findAttribute, "ippFindAttribute");
    resolve(cups.getCount, "ippGetCount");
    resolve(cups.getInteger, "ippGetInteger");
    resolve(cups.getString, "ippGetString");
    resolve(cups.getStatusCode, "ippGetStatusCode");
    resolve(cups.enumString, "ippEnumString");
    return cups;
}

} // namespace

const Cups& TheCups() {
    // If LoadCups throws, the static stays uninitialised and the next call tries the load again.
    static const Cups cups = LoadCups();
    return cups;
}

bool Failed(ipp_status_t status) {
    // Relies on the numeric order of the statuses: 0 to 2 pass, while 0x0400, a bad request,
    // fails.
    return status > IPP_STATUS_OK_CONFLICTING;
}

std::string FailureReason(const Cups& cups, http_t* http) {
    if (Failed(cups.lastError())) {
        return cups.lastErrorString();
    }
    // A null connection counts as error 0, which ends in "no answer came".
    const int error = http != nullptr ? cups.httpError(http) : 0;
    return error != 0 ? std::generic_category().message(error) : "no answer came";
}

} // namespace vq::forms::print

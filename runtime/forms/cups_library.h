// The CUPS functions that printing uses, taken from libcups at the first print (so that the
// program starts, and does everything but print, where libcups is missing), and the reading of
// a failed request's cause.
#pragma once

#include <cups/cups.h>

#include <string>

namespace vq::forms::print {

// The CUPS functions that printing uses, taken from libcups when the first print needs them.
struct Cups {
    decltype(&::cupsServer) server;
    decltype(&::ippPort) port;
    decltype(&::cupsEncryption) encryption;
    decltype(&::cupsUser) user;
    decltype(&::httpConnect2) connect;
    decltype(&::httpSetTimeout) setTimeout;
    decltype(&::httpClose) close;
    decltype(&::httpError) httpError;
    decltype(&::cupsLastError) lastError;
    decltype(&::cupsLastErrorString) lastErrorString;
    decltype(&::cupsGetNamedDest) getNamedDest;
    decltype(&::cupsFreeDests) freeDests;
    decltype(&::cupsCopyDestInfo) copyDestInfo;
    decltype(&::cupsFreeDestInfo) freeDestInfo;
    decltype(&::cupsGetOption) getOption;
    decltype(&::cupsFindDestDefault) findDestDefault;
    decltype(&::cupsGetDestMediaByName) getDestMediaByName;
    decltype(&::cupsEncodeOptions2) encodeOptions;
    decltype(&::cupsSendRequest) sendRequest;
    decltype(&::cupsWriteRequestData) writeRequestData;
    decltype(&::cupsGetResponse) getResponse;
    decltype(&::cupsDoRequest) doRequest;
    decltype(&::cupsCancelJob2) cancelJob;
    decltype(&::ippNewRequest) newRequest;
    decltype(&::ippDelete) deleteIpp;
    decltype(&::ippLength) length;
    decltype(&::ippAddString) addString;
    decltype(&::ippAddStrings) addStrings;
    decltype(&::ippAddInteger) addInteger;
    decltype(&::ippFindAttribute) findAttribute;
    decltype(&::ippGetCount) getCount;
    decltype(&::ippGetInteger) getInteger;
    decltype(&::ippGetString) getString;
    decltype(&::ippGetStatusCode) getStatusCode;
    decltype(&::ippEnumString) enumString;
};

// libcups's functions, loaded at the first call; it stays loaded for the rest of the run. Throws
// WindowError with the loader's reason when the library or a function is missing. Called on the
// print thread only, the only thread that calls CUPS.
const Cups& TheCups();

// Whether an IPP status is a failure.
bool Failed(ipp_status_t status);

// Why the last request on `http` failed: CUPS's words for its IPP status where that status is a
// failure, else the connection's system error ("Connection reset by peer"). Never a status that
// means success, which CUPS still holds when a request broke off before any answer came.
std::string FailureReason(const Cups& cups, http_t* http);

} // namespace vq::forms::print

// One print's talk with the print service over a connection of its own, with a bound on every
// wait.
#pragma once

#include "runtime/forms/cups_library.h"

#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <initializer_list>
#include <memory>
#include <string>

namespace vq::forms::print {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// One print's talk with the print service over a connection of its own. Each step sets how
// long it may wait; CUPS asks between slices of every wait whether to go on, and the answer is
// no once the step's time has passed, the print is cancelled, or (while following a job) the
// service stops.
class Session {
public:
    // How often a wait inside CUPS looks at Cancel and its bound, in seconds.
    static constexpr double kWaitSliceSeconds = 0.1;

    using Ipp = std::unique_ptr<ipp_t, void (*)(ipp_t*)>;

    Session(const Cups& cups, const std::atomic<bool>& canceled, const std::atomic<bool>& stopping)
        : cups_(cups)
        , canceled_(canceled)
        , stopping_(stopping)
        , server_(cups.server()) {}

    ~Session() {
        if (http_ != nullptr) {
            cups_.close(http_);
        }
    }

    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // False when nothing answers at the server's address within `bound`.
    bool Connect(milliseconds bound) {
        http_ = cups_.connect(server_.c_str(), cups_.port(), nullptr, AF_UNSPEC, cups_.encryption(),
                              1, static_cast<int>(bound.count()), nullptr);
        if (http_ != nullptr) {
            cups_.setTimeout(http_, kWaitSliceSeconds, &Session::GoOn, this);
        }
        return http_ != nullptr;
    }

    // The next waits may last `bound` from now; `cancelable` says whether Cancel ends them (a
    // cancellation of the program's own job must not be cut short by the Cancel that asked
    // for it), `endsOnStop` whether the service's stop does.
    void Allow(milliseconds bound, bool cancelable = true, bool endsOnStop = false) {
        deadline_ = Clock::now() + bound;
        cancelable_ = cancelable;
        endsOnStop_ = endsOnStop;
    }

    bool Canceled() const { return cancelable_ && canceled_.load(); }
    bool Stopped() const { return endsOnStop_ && stopping_.load(); }
    bool TimedOut() const { return Clock::now() >= deadline_; }

    http_t* Http() const { return http_; }
    const std::string& Server() const { return server_; }
    const Cups& Api() const { return cups_; }

    Ipp Wrap(ipp_t* ipp) const { return Ipp(ipp, cups_.deleteIpp); }

    // A request to `printerUri` asking for `attributes`, with the user's name.
    ipp_t* NewRequest(ipp_op_t operation, const std::string& printerUri,
                      std::initializer_list<const char*> attributes) const {
        ipp_t* request = cups_.newRequest(operation);
        cups_.addString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
                        printerUri.c_str());
        cups_.addString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                        cups_.user());
        if (attributes.size() > 0) {
            cups_.addStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                             static_cast<int>(attributes.size()), nullptr, attributes.begin());
        }
        return request;
    }

    // The texts of a keyword or text attribute, joined by ", "; empty when it is missing.
    std::string Texts(ipp_t* response, const char* name) const {
        ipp_attribute_t* attribute = cups_.findAttribute(response, name, IPP_TAG_ZERO);
        std::string joined;
        for (int i = 0; attribute != nullptr && i < cups_.getCount(attribute); ++i) {
            const char* value = cups_.getString(attribute, i, nullptr);
            if (value != nullptr && *value != '\0') {
                joined += (joined.empty() ? "" : ", ") + std::string(value);
            }
        }
        return joined;
    }

    int Integer(ipp_t* response, const char* name) const {
        ipp_attribute_t* attribute = cups_.findAttribute(response, name, IPP_TAG_ZERO);
        return attribute == nullptr ? 0 : cups_.getInteger(attribute, 0);
    }

private:
    static int GoOn(http_t*, void* self) {
        const auto& session = *static_cast<const Session*>(self);
        return !session.Canceled() && !session.Stopped() && !session.TimedOut();
    }

    const Cups& cups_;
    const std::atomic<bool>& canceled_;
    const std::atomic<bool>& stopping_;
    const std::string server_;
    http_t* http_ = nullptr;
    Clock::time_point deadline_ = Clock::now();
    bool cancelable_ = true;
    bool endsOnStop_ = false;
};

} // namespace vq::forms::print

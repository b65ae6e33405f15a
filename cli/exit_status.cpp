/*
 * Rethrows the fault being handled so that its type selects a catch clause and with it the status;
 * with no fault in flight, the bare throw ends the program.
 */
#include "cli/exit_status.h"

#include "cli/streams.h"
#include "runtime/errors.h"

#include <new>

namespace vq::cli {

int StatusOfCurrentFault() {
    try {
        throw;
    } catch (const InvalidArgument&) {
        return kStatusRejected;
    } catch (const InputOutputFailure&) {
        return kStatusInputOutputFailure;
    } catch (const std::bad_alloc&) {
        return kStatusOutOfMemory;
    } catch (...) {
        return kStatusFault;
    }
}

} // namespace vq::cli

/*
 * Throws for a field that does not fit its bits; reached in constant evaluation, the call stops
 * compilation.
 */
#include "engine/model/btr_register.h"

#include "runtime/errors.h"

namespace vq::engine::detail {

void RaiseBtrFieldOutOfRange() {
    throw InvalidArgument("A field of the BTR register value is outside its bits.");
}

} // namespace vq::engine::detail

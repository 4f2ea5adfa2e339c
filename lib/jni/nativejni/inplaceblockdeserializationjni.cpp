// Java methods of InPlaceBlockDeserialization: the blocks of an in-place object from Java copied
// straight into a target, which is complete with the last byte.
#include "com_tavrel_nativejni_InPlaceBlockDeserialization.h"

#include <memory>

#include "blockserialization.h"
#include "transferjni.h"

// The target must be an in-place object.
QN_BLOCK_RECEIVER_METHODS(InPlaceBlockDeserialization, InPlaceBlockDeserialization, qnbase::InPlaceSerializable)

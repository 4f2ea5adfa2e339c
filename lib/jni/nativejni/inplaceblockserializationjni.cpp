// Java methods of InPlaceBlockSerialization: an in-place native object sent to Java in blocks,
// its parameters first, then its raw data.
#include "com_tavrel_nativejni_InPlaceBlockSerialization.h"

#include <memory>

#include "blockserialization.h"
#include "transferjni.h"

// The source must be an in-place object.
QN_BLOCK_SENDER_METHODS(InPlaceBlockSerialization, InPlaceBlockSerialization, qnbase::InPlaceSerializable)

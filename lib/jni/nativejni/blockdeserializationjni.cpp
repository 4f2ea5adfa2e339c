// Java methods of BlockDeserialization: the blocks of a native object from Java read into a
// target of the same class when they are done.
#include "com_tavrel_nativejni_BlockDeserialization.h"

#include <memory>

#include "blockserialization.h"
#include "transferjni.h"

QN_BLOCK_RECEIVER_METHODS(BlockDeserialization, BlockDeserialization, qnbase::Serializable)

// Java methods of BlockSerialization: a native object sent to Java in blocks, the first
// starting with the byte count.
#include "com_tavrel_nativejni_BlockSerialization.h"

#include <memory>

#include "blockserialization.h"
#include "transferjni.h"

QN_BLOCK_SENDER_METHODS(BlockSerialization, BlockSerialization, qnbase::Serializable)

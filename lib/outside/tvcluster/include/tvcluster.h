// The outside cluster library over MPI: start-up and end of the cluster, gathers, sends and
// receives of byte blocks and commands between nodes, the work signal from the root node,
// node number and count, the libraries' communicator stack, and parallel file output.
//
// A process started by mpirun is one node of its world; one started otherwise is a world of
// one node (an MPI singleton). Every call but initializeCluster needs the cluster started and
// not yet ended, else it throws "Cluster_not_initialized". Node numbers, counts and messages
// are those of the communicator on top of the stack (the world until pushJNILibComm). The root
// is node 0. Collective calls (gathers, pushJNILibComm, popJNILibComm, initMPIIO, writeMPIIO,
// closeMPIIO) must be made by every node of the communicator in the same order.
//
// Failures are qnbase::Exception (source "tvcluster"):
//   "Cluster_not_initialized"   a call before initializeCluster or after the end
//   "Cluster_bad_node"          a peer node outside [0, count) ("Node")
//   "Cluster_bad_counts"        gather counts that do not fit the nodes or the data ("Node")
//   "Cluster_cannot_pop_world"  popJNILibComm with only the world on the stack
//   "Cluster_MPI_failure"       an MPI call failed (the detail is MPI's text)
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "qnvecalloc.h"

#define TVCLUSTER_API __attribute__((visibility("default")))

namespace qncluster {

using ByteVec = qnvec::Vector<std::int8_t>;
using IntVec = qnvec::Vector<int>;

// MPI_Init_thread with MPI_THREAD_MULTIPLE, once per process; later calls do nothing. Ended
// by finalizeCluster (MPI_Finalize), after which the library cannot be started again.
TVCLUSTER_API void initializeCluster();
TVCLUSTER_API void finalizeCluster();
// Aborts every node of the world (MPI_Abort); a world of one node has no other node to stop
// and is only ended as by finalizeCluster. Nothing when the cluster is not running.
TVCLUSTER_API void abortCluster();

// Gathers every node's data into out, in node order, on every node (MPI_Allgatherv).
// first and second are the receive counts and displacements of MPI_Allgatherv, in bytes:
// first empty, the counts are exchanged first; else first must hold one count per node, this
// node's count being data's size. second empty, the blocks follow one another; else it holds
// one non-negative displacement per node and out is as long as the furthest block end, bytes
// that no block covers being 0.
TVCLUSTER_API void allGatherJByteVec(ByteVec& out, const ByteVec& data, const IntVec& first, const IntVec& second);
// Every node's value, in node order, on every node (MPI_Allgather).
TVCLUSTER_API void allGatherJIntVec(IntVec& out, int value);
// As allGatherJByteVec, but only the root receives (MPI_Gatherv); out is empty elsewhere.
// This gathers the nodes' error reports to the root.
TVCLUSTER_API void gatherErrorJByteVec(ByteVec& out, const ByteVec& data, const IntVec& first, const IntVec& second);
TVCLUSTER_API void gatherErrorJIntVec(IntVec& out, int value);
// A node's part of gatherErrorJByteVec (with first and second empty) when it does not need
// the result.
TVCLUSTER_API void gatherOutErrorJByteVec(const ByteVec& data);

// Whether operations run on the root only; kept per process, false at first.
TVCLUSTER_API bool getClusterRootOnlyOpJNI();
TVCLUSTER_API void setClusterRootOnlyOpJNI(bool flag);

// The root sends a command type to every other node; another node receives it from the root,
// blocking until it comes. On the root getJNICommandType answers the last type sent (0 before
// any); on another node sendJNICommandType does nothing.
TVCLUSTER_API int getJNICommandType();
TVCLUSTER_API void sendJNICommandType(int type);
// The root wakes every other node; another node blocks in waitForJNIWork until the root's
// signal arrives. On the root waitForJNIWork returns at once; on another node
// sendJNIWorkSignal does nothing.
TVCLUSTER_API void sendJNIWorkSignal();
TVCLUSTER_API void waitForJNIWork();

// This node's number and the node count.
TVCLUSTER_API int getJNINodeNr();
TVCLUSTER_API int getJNINrNodes();

// Pushes a new communicator made from the top one and returns its handle, its depth on the
// stack (the world being 0): a negative value duplicates the top one; for values >= 0 the
// nodes passing equal values form one communicator, numbered in their old order.
TVCLUSTER_API int pushJNILibComm(int value);
// Frees the top communicator; popping the world throws.
TVCLUSTER_API void popJNILibComm();

// Blocks of bytes to and from a peer node: data blocks and command blocks travel apart, and
// each arrives whole and in order. A receive blocks until the peer's block comes.
TVCLUSTER_API void sendJByteVec(const ByteVec& data, int node);
TVCLUSTER_API void recvJByteVec(ByteVec& out, int node);
TVCLUSTER_API void sendCommandJByteVec(const ByteVec& data, int node);
TVCLUSTER_API void recvCommandJByteVec(ByteVec& out, int node);

// Opens path (UTF-8 on the file system) for parallel writing by every node of the world
// (MPI_File_open, created when missing), closing a file opened before; useMPIIO answers
// whether the last initMPIIO succeeded.
TVCLUSTER_API void initMPIIO(std::u16string path);
TVCLUSTER_API bool useMPIIO();
// Writes size bytes at the byte offset of the open file, collectively over the world, each
// node its own part; "Cluster_MPI_failure" when no file is open.
TVCLUSTER_API void writeMPIIO(std::int64_t offset, const void* data, std::size_t size);
// Closes the open file (collective); nothing when none is open.
TVCLUSTER_API void closeMPIIO();

namespace standin {
// How often the entry point named function ("initializeCluster", "finalizeCluster",
// "abortCluster") ran; -1 for another name.
TVCLUSTER_API int calls(const std::string& function);
// Makes every later call of function throw key ("" for none); false for an unknown name.
TVCLUSTER_API bool setFailure(const std::string& function, const std::string& key);
}  // namespace standin

}  // namespace qncluster

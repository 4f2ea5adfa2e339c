// A program linked with tvutil and a second library of ours: the policy and memory passing between them.
#include <cstdio>
#include <memory>
#include <string>

#include "allocprobe.h"
#include "qnvecalloc.h"

int main() {
    std::printf("tvutil_level=%d\n", qnvec::tbbLevel());
    int status = allocProbeRun();

    // Blocks allocated in one library and released in the other.
    int* fromPeer = allocProbeNewInt();
    std::printf("peer_new=%s\n", allocProbeKind(fromPeer));
    delete fromPeer;
    int* fromHere = new int(5);
    allocProbeDeleteInt(fromHere);

    qnvec::Vector<int> peerVector = allocProbeMakeVector(500);
    std::printf("peer_vector=%s\n", allocProbeKind(peerVector.data()));
    peerVector.push_back(1);
    peerVector = qnvec::Vector<int>();
    qnvec::Vector<int> ownVector(700, 2);
    std::printf("tvutil_vector=%s\n", allocProbeKind(ownVector.data()));
    allocProbeFreeVector(std::move(ownVector));

    auto text = std::make_unique<std::string>(3000, 'a');
    text->append(*text);
    std::printf("done=%d\n", status);
    return status;
}

// Eight POSIX threads run the const operations of one carrier and one post-data object at once
// and must get the one-thread answers.
#include <gtest/gtest.h>

#include <pthread.h>

#include <cmath>
#include <vector>

#include "carrierfixtures.h"
#include "postdataobject.h"
#include "prop.h"
#include "serialstream.h"

namespace {

using namespace qndatacarrier;

// Everything the const operations answer, as one list of numbers.
std::vector<double> answers(const RenderDrawGeom3D& rd, const PostDataObject& post) {
    std::vector<double> out;
    // The check returns nothing, so it adds no number to the list. It is called so that it too
    // runs at the same time as the other reads.
    rd.checkIsRegular();
    qnvec::Vector<float> box;
    rd.getBoundingBox(box);
    out.insert(out.end(), box.begin(), box.end());
    qnvec::Vector<double> sub;
    // Dimension 2 selects sheets of a 3-D carrier, so this is the joint box of sheets 0 and 1.
    rd.getBoundingBox(2, {0, 1}, sub);
    out.insert(out.end(), sub.begin(), sub.end());
    out.push_back(static_cast<double>(rd.getSizeInMemory()));
    qnvec::Vector<int> unmeshed;
    rd.getUnmeshedFaces(unmeshed);
    out.insert(out.end(), unmeshed.begin(), unmeshed.end());
    for (const auto& v : rd.getAllVertices()) out.insert(out.end(), {v.x, v.y, v.z});
    SerialByteVector bytes;
    OSerialBinaryMemoryStream os(bytes);
    qnbase::Prop prop;
    rd.serializeRaw(os, prop);
    post.serializeRaw(os, prop);
    out.insert(out.end(), bytes.begin(), bytes.end());
    for (const auto& r : post.getBounds()) out.insert(out.end(), r.begin(), r.end());
    out.push_back(post.getDataMin(0, static_cast<PostDataInfo::DataType>(1)));
    out.push_back(post.getDataMax(1, static_cast<PostDataInfo::DataType>(20)));
    out.push_back(post.hasNormals());
    qnvec::Vector<int> params;
    post.createParameters(params);
    out.insert(out.end(), params.begin(), params.end());
    return out;
}

// Work order of one thread. The two pointers are borrowed from the test body and are the same in
// each entry; result is written by the entry's own thread only.
struct Shared {
    const RenderDrawGeom3D* rd;
    const PostDataObject* post;
    std::vector<double> result;
};

void* run(void* arg) {
    auto* s = static_cast<Shared*>(arg);
    // Each pass overwrites the result, so the list compared at the end is that of the 50th pass;
    // the earlier ones keep the threads overlapping.
    for (int k = 0; k < 50; ++k) s->result = answers(*s->rd, *s->post);
    return nullptr;
}

TEST(DataCarrierRace, ConstOperationsAgreeAcrossThreads) {
    const auto rd = carrierfixtures::draw3D();
    const auto post = carrierfixtures::postData();
    const std::vector<double> expected = answers(*rd, *post);
    // The vector has its full length before the first thread starts and is not resized, so the
    // element addresses given to the threads stay valid.
    std::vector<Shared> shared(8, Shared{rd.get(), post.get(), {}});
    std::vector<pthread_t> threads(8);
    for (std::size_t t = 0; t < threads.size(); ++t)
        ASSERT_EQ(pthread_create(&threads[t], nullptr, run, &shared[t]), 0);
    // Joining comes before the results are read, and keeps rd and post alive until the last thread
    // is done with them.
    for (pthread_t t : threads) pthread_join(t, nullptr);
    for (const Shared& s : shared) {
        ASSERT_EQ(s.result.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) {
            // NaN differs from itself, so a matching pair would fail the comparison below. A NaN
            // on one side only still reaches it and fails.
            if (std::isnan(expected[i]) && std::isnan(s.result[i])) continue;
            ASSERT_EQ(s.result[i], expected[i]) << i;
        }
    }
}

}  // namespace

// PostDataMesh of the stand-in post-processing library: recorded only.
#include "postdatamesh.h"

#include "postrecord.h"

using qnpost::detail::record;

// Each operation passes its name and arguments to record and computes nothing itself; objects
// taken by reference are handed on by address, those held in shared pointers as the pointers
// themselves.
void PostDataMesh::copyToMesh(std::shared_ptr<Mesh> mesh, std::shared_ptr<PostData> data, const PostData::List& list,
                              int n) {
    record("copyToMesh", mesh, data, list, n);
}

void PostDataMesh::getGridInterpolationData(const PostData& data, const Mesh& mesh, qnbase::Prop& prop) {
    record("getGridInterpolationData", &data, &mesh, &prop);
}

void PostDataMesh::wireframe(PostData& ws, const PostData& a, const PostData& b, int n, bool flag) {
    record("wireframe", &ws, &a, &b, n, flag);
}

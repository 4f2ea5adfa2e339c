// PostDataMesh, the stand-in post-processing library's exchange of result data with meshes.
#pragma once

#include <memory>

#include "postdata.h"
#include "prop.h"
#include "tvpost.h"

class Mesh;

// Recorded only: each operation logs its arguments (objects as #N) and then throws the failure
// scripted for it, if any; nothing is changed.
class TVPOST_API PostDataMesh {
public:
    static void copyToMesh(std::shared_ptr<Mesh> mesh, std::shared_ptr<PostData> data, const PostData::List& list,
                           int n);
    static void getGridInterpolationData(const PostData& data, const Mesh& mesh, qnbase::Prop& prop);
    static void wireframe(PostData& ws, const PostData& a, const PostData& b, int n, bool flag);
};

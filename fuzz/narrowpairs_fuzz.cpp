// Spoils the render inputs of a fixture face (vertex numbers, polyline numbers, arc lengths)
// as the bytes say and runs the narrow point-pair search and the face's narrow-region
// detector on them: each may refuse them with a qnbase::Exception, and must do nothing else.
#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "detailfixtures.h"
#include "exception.h"
#include "fuzzbytes.h"
#include "narrowdetector.h"
#include "narrowpairfinder.h"

namespace {

// Each input picks one cached face and a width, spoils its own copy of the render data with up to
// 64 small edits, and hands the result to the pair finder and then to the region detector. Faces
// and their sampled renders are built once per process and must stay unchanged, so that an input
// gives the same run whatever ran before it.
struct Fixture {
    detailtest::PlanarFace face;
    detailtest::SampledRender render;
};

// References into a std::map survive later insertions, so the returned fixture stays valid for the
// whole process.
const Fixture& fixture(int k) {
    static std::map<int, Fixture> all;
    auto it = all.find(k);
    if (it != all.end()) return it->second;
    Fixture f;
    switch (k) {
    case 0: f.face = detailtest::stripFace(0.5, 4.0); break;
    case 1: f.face = detailtest::tongue(0.5, 1.0); break;
    case 2: f.face = detailtest::neck(0.8); break;
    case 3: f.face = detailtest::corridor(0.6, 2.0); break;
    case 4: f.face = detailtest::annularSector(3.0, 0.6, 1.0); break;
    case 5: f.face = detailtest::ring(); break;
    case 6: f.face = detailtest::ringWithThirdLoop(); break;
    case 7: f.face = detailtest::touchingFace(); break;
    case 8: f.face = detailtest::oneVertexDisc(); break;
    case 9: f.face = detailtest::vertexlessDisc(); break;
    default: f.face = detailtest::serpentine(3, 1.0, 4.0); break;
    }
    f.render = detailtest::sampleRender(*f.face.geom, 0.3);
    return all.emplace(k, std::move(f)).first->second;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzbytes::Bytes in{data, size};
    const Fixture& f = fixture(in.next() % 11);
    static const double widths[] = {0.05, 0.3, 1.0, 2.5};
    const double width = widths[in.next() % 4];
    detailtest::SampledRender r = f.render;
    // Copying the struct copies only the pointer to the render. Without a fresh RenderDraw3D the
    // edits below would reach the cached fixture and leak into later inputs.
    r.render = std::make_shared<qndatacarrier::RenderDraw3D>(*f.render.render);
    auto& vertices = r.render->pointVertexNumbers;
    auto& lines = r.render->curveVertexNumbers;
    auto& arcs = r.arcLengths;
    // With 10 points, number() takes two bytes modulo 18 and subtracts 4, giving -4 to 13.
    const int points = static_cast<int>(r.points.size());
    // A point number near the valid ones, now and then beyond them or negative.
    auto number = [&] { return (static_cast<int>(in.next()) | (static_cast<int>(in.next()) << 8)) % (points + 8) - 4; };
    for (int ops = 0; ops < 64 && in.n > 0; ++ops) {
        const int op = in.next() % 6;
        // Both indices are read for every edit, used or not, so an edit starts with the same three
        // bytes whatever its kind.
        const std::size_t i = in.next(), j = in.next();
        switch (op) {
        case 0:
            if (!vertices.empty()) vertices[i % vertices.size()] = number();
            break;
        case 1:
            // Both levels are tested because earlier edits may have emptied either one, and the
            // modulo needs a nonzero size.
            if (!lines.empty() && !lines[i % lines.size()].empty())
                lines[i % lines.size()][j % lines[i % lines.size()].size()] = number();
            break;
        case 2:
            if (!arcs.empty() && !arcs[i % arcs.size()].empty())
                arcs[i % arcs.size()][j % arcs[i % arcs.size()].size()] = in.real();
            break;
        case 3:
            // Only ever shortens: a polyline of 5 with j = 10 is cut to 2, one of 1 stays as it
            // is. Arc lengths are cut separately, so the two can fall out of step.
            if (!lines.empty()) lines[i % lines.size()].resize(std::min(lines[i % lines.size()].size(), j % 8));
            break;
        case 4:
            if (!arcs.empty()) arcs[i % arcs.size()].resize(std::min(arcs[i % arcs.size()].size(), j % 8));
            break;
        default:
            if (i % 3 == 0 && !vertices.empty()) vertices.pop_back();
            if (i % 3 == 1 && !lines.empty()) lines.pop_back();
            if (i % 3 == 2 && !arcs.empty()) arcs.pop_back();
            break;
        }
    }
    try {
        qngeom::NarrowPointPairFinder finder(*f.face.geom, *r.render, r.points, 0, width, r.arcLengths);
        while (finder.popFront()) {
        }
    } catch (const qnbase::Exception&) {
    }
    // Has its own try block, so the detector still runs on input that the finder refused.
    try {
        qngeom::NarrowFaceRegionsDetector detector(*f.face.geom, *r.render, r.points, 0, width, r.arcLengths);
        detector.detect();
    } catch (const qnbase::Exception&) {
    }
    return 0;
}

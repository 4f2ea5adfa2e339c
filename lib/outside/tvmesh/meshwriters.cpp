// qnmesh::StlWriter and qnmesh::PlyWriter, the mesh library's STL and PLY writers: every object
// checked before the file is made, then its facets or faces written through one buffer.
#include "meshwriters.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <limits>

#include "exception.h"
#include "fileutil.h"
#include "mesh.h"
#include "prop.h"
#include "renderdrawgeom.h"

namespace qnmesh {

namespace {

// Writes surface elements and render data as STL or PLY files, in text or little-endian binary
// form. MeshFacets and RenderFacets both offer size() and each(), so writeStl serves either, while
// PlyWriter gathers vertices and faces itself. Options and objects are read before an Output is
// created, because creating it truncates an existing file. Output then collects bytes in a buffer
// and has to be closed to bring the last of them to the file.
[[noreturn]] void bad(const std::string& detail) {
    QN_THROW("Internal_error_mesh_processing", detail);
}

// An output file written through a buffer; a failed creation is "Cannot_open_file", a failed
// write "Error_writing_file" (detail: the path).
class Output {
public:
    // The path is kept by reference for later messages, so the caller's string must outlive the
    // Output. The extra 256 bytes leave room for the append that crosses kChunk, since bytes()
    // flushes after appending.
    explicit Output(const std::u16string& path) : path_(path) {
        qn::openstream(out_, path, std::ios::binary | std::ios::trunc);
        if (!out_.good()) QN_THROW("Cannot_open_file", path);
        buf_.reserve(kChunk + 256);
    }
    void bytes(const void* p, std::size_t n) {
        buf_.append(static_cast<const char*>(p), n);
        if (buf_.size() >= kChunk) flush();
    }
    void text(std::string_view s) { bytes(s.data(), s.size()); }
    // to_chars gives the shortest digits that read back as the same value and ignores the locale.
    // The longest such form of a double, like -2.2250738585072014e-308, has 24 characters.
    template <class T>
    void number(T v) {
        char tmp[40];
        const auto r = std::to_chars(tmp, tmp + sizeof tmp, v);
        bytes(tmp, static_cast<std::size_t>(r.ptr - tmp));
    }
    // Puts the lowest byte first on either kind of machine: 258 as a 32-bit value goes out as 02
    // 01 00 00.
    template <class T>
    void little(T v) {
        unsigned char b[sizeof(T)];
        std::memcpy(b, &v, sizeof v);
        if constexpr (std::endian::native == std::endian::big)
            for (std::size_t i = 0; i < sizeof(T) / 2; ++i) std::swap(b[i], b[sizeof(T) - 1 - i]);
        bytes(b, sizeof b);
    }
    // Has to end each use: no destructor flushes buf_, so without this call the last part of the
    // data would be missing. The test after closing catches errors that surface when the stream
    // writes out its own remainder.
    void close() {
        flush();
        out_.close();
        if (out_.fail()) QN_THROW("Error_writing_file", path_);
    }

private:
    static constexpr std::size_t kChunk = 1 << 20;
    void flush() {
        out_.write(buf_.data(), static_cast<std::streamsize>(buf_.size()));
        if (!out_.good()) QN_THROW("Error_writing_file", path_);
        buf_.clear();
    }

    const std::u16string& path_;
    std::ofstream out_;
    std::string buf_;
};

// The UTF-8 form of a name on one line: control characters and unpaired surrogates "_".
std::string lineName(const std::u16string& name) {
    std::string out;
    for (std::size_t i = 0; i < name.size(); ++i) {
        std::uint32_t c = name[i];
        // Joins a high and a low surrogate into one code point: D83D DE00 gives 10000 + F400 + 200
        // = 1F600 in hex. The additional ++i steps over the second half, which would otherwise be
        // taken as unpaired.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < name.size() && name[i + 1] >= 0xDC00 && name[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (name[i + 1] - 0xDC00);
            ++i;
        } else if ((c >= 0xD800 && c <= 0xDFFF) || c < 0x20 || c == 0x7F) {
            // A line break left in the name would split the solid line of the text form.
            out += '_';
            continue;
        }
        // One to four bytes by size of the code point: E9 becomes C3 A9, and 20AC becomes E2 82
        // AC.
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// The vertices of a mesh as x, y, z per vertex (z, or y and z, 0 below three dimensions).
std::vector<double> meshPoints(const Mesh& mesh) {
    Mesh::DoubleRows rows;
    mesh.getVtxCoord(rows);
    const std::size_t n = rows.empty() ? 0 : rows[0].size();
    // Three slots per vertex in every dimension let users find vertex i at 3 * i; the zero fill
    // supplies the missing coordinates.
    std::vector<double> xyz(3 * n, 0.0);
    for (std::size_t d = 0; d < rows.size() && d < 3; ++d)
        for (std::size_t i = 0; i < n; ++i) xyz[3 * i + d] = rows[d][i];
    return xyz;
}

// Per element of dimension 2 its corners (up to four) and whether it is a quadrilateral.
template <class F>
void forEachSurfaceElement(const Mesh& mesh, F&& f) {
    qnvec::Vector<std::string> types;
    mesh.getTypes(types);
    for (int t = 0; t < static_cast<int>(types.size()); ++t) {
        if (mesh.getEDim(t) != 2) continue;
        const int n = mesh.getNumElem(t);
        // Higher-order elements have more nodes than corners; the first three or four are used as
        // corners and the others are read but ignored.
        const int corners = std::min(mesh.getNumVertices(t), 4);
        // getElemBlk gets a row for every node, of equal length, and so copies whole elements. The
        // rows must not be resized once the views point at them.
        std::vector<std::vector<int>> rows(static_cast<std::size_t>(mesh.getNumNodes(t)), std::vector<int>(static_cast<std::size_t>(n)));
        std::vector<JArray<int>> views;
        for (auto& r : rows) views.emplace_back(r.data(), n, "nodes");
        mesh.getElemBlk(types[static_cast<std::size_t>(t)], 0, JArray<JArray<int>>(views.data(), static_cast<std::int64_t>(views.size())));
        for (int e = 0; e < n; ++e) {
            int c[4] = {0, 0, 0, 0};
            for (int k = 0; k < corners; ++k) c[k] = rows[static_cast<std::size_t>(k)][static_cast<std::size_t>(e)];
            // For a triangle c[3] is a filler 0, so f has to look at the flag before using it.
            f(c, corners == 4);
        }
    }
}

// The facets of a mesh: its points and three point indices per facet.
struct MeshFacets {
    std::vector<double> xyz;
    std::vector<int> corners;
    std::size_t size() const { return corners.size() / 3; }
    template <class Emit>
    void each(Emit&& emit) const {
        for (std::size_t f = 0; f < size(); ++f)
            emit(&xyz[3 * static_cast<std::size_t>(corners[3 * f])], &xyz[3 * static_cast<std::size_t>(corners[3 * f + 1])],
                 &xyz[3 * static_cast<std::size_t>(corners[3 * f + 2])]);
    }
};

MeshFacets meshFacets(const Mesh& mesh, std::size_t position) {
    if (mesh.getSdim() < 2)
        bad("mesh " + std::to_string(position) + " of space dimension " + std::to_string(mesh.getSdim()) +
            " has no facets");
    MeshFacets out;
    out.xyz = meshPoints(mesh);
    forEachSurfaceElement(mesh, [&](const int* c, bool quad) {
        out.corners.insert(out.corners.end(), {c[0], c[1], c[2]});
        // Tensor order puts 3 opposite 0, so the quad is split along 1-2. Corners (0,0), (1,0),
        // (0,1), (1,1) give two counterclockwise triangles, so their normals agree.
        if (quad) out.corners.insert(out.corners.end(), {c[1], c[3], c[2]});
    });
    return out;
}

// The facets of render data: the triangles of every sheet, their corners checked.
struct RenderFacets {
    // Not owned: the render data has to outlive this struct, which the shared pointers passed to
    // StlWriter::write ensure.
    const qndatacarrier::RenderDraw3D* data = nullptr;
    std::size_t count = 0;
    std::size_t size() const { return count; }
    // Does no range check, as renderFacets has tested the indices. emit gets the address of x and
    // reads three values from there, which needs y and z to follow x directly.
    template <class Emit>
    void each(Emit&& emit) const {
        for (int s = 0; s < data->getNumberOfSheets(); ++s) {
            const auto& sheet = data->getSheet(s);
            const int* tri = sheet.getTriangleArray();
            for (int t = 0; t < sheet.getNumberOfTriangles(); ++t) {
                const auto& a = sheet.getVertex(tri[3 * t]);
                const auto& b = sheet.getVertex(tri[3 * t + 1]);
                const auto& c = sheet.getVertex(tri[3 * t + 2]);
                emit(&a.x, &b.x, &c.x);
            }
        }
    }
};

// Tests corner indices against the vertex count of their own sheet, since they refer to that sheet
// alone. The triangles are counted here because a binary STL states the total ahead of the facets.
RenderFacets renderFacets(const qndatacarrier::RenderDraw3D& data, std::size_t position) {
    RenderFacets out{&data, 0};
    for (int s = 0; s < data.getNumberOfSheets(); ++s) {
        const auto& sheet = data.getSheet(s);
        const int nv = sheet.getNumberOfVertices();
        const int* tri = sheet.getTriangleArray();
        for (int t = 0; t < sheet.getNumberOfTriangles(); ++t)
            for (int k = 0; k < 3; ++k) {
                const int v = tri[3 * t + k];
                if (v < 0 || v >= nv)
                    bad("render data " + std::to_string(position) + ", sheet " + std::to_string(s) + ", triangle " +
                        std::to_string(t) + ": corner " + std::to_string(v) + " outside " + std::to_string(nv) +
                        " vertices");
            }
        out.count += static_cast<std::size_t>(sheet.getNumberOfTriangles());
    }
    return out;
}

// The unit (p1 - p0) x (p2 - p0), zero when degenerate.
template <class T>
void normal(const T* p0, const T* p1, const T* p2, double n[3]) {
    // Differences are formed in double for float points too. Corners (0,0,0), (1,0,0), (0,1,0)
    // give (0,0,1); swapping two corners reverses it.
    const double u[3] = {double(p1[0]) - p0[0], double(p1[1]) - p0[1], double(p1[2]) - p0[2]};
    const double w[3] = {double(p2[0]) - p0[0], double(p2[1]) - p0[1], double(p2[2]) - p0[2]};
    n[0] = u[1] * w[2] - u[2] * w[1];
    n[1] = u[2] * w[0] - u[0] * w[2];
    n[2] = u[0] * w[1] - u[1] * w[0];
    const double len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    // Negated so that NaN is caught along with zero, the length for three points on a line.
    if (!(len > 0) || !std::isfinite(len)) {
        n[0] = n[1] = n[2] = 0.0;
        return;
    }
    for (int k = 0; k < 3; ++k) n[k] /= len;
}

// Values other than "ascii" select the binary form. assertChecked() runs in here, so a caller with
// further options calls check for them beforehand.
bool asciiFormat(qnbase::Prop& options, const char* name) {
    options.check(name, true);
    options.assertChecked();
    return options.getString(name) == "ascii";
}

// In text form the objects become separate solids, and those beyond the end of names stay
// nameless. The binary form holds a single run of facets, so there the objects are merged and
// names is not used.
template <class Facets>
void writeStl(const std::u16string& path, const std::vector<Facets>& objects, const qnvec::Vector<std::u16string>& names,
              bool ascii) {
    std::uint64_t total = 0;
    for (const auto& o : objects) total += o.size();
    // The binary count field has 32 bits; the test comes before Output truncates the file.
    if (!ascii && total > std::numeric_limits<std::uint32_t>::max())
        bad(std::to_string(total) + " facets do not fit a binary STL file");
    Output out(path);
    if (ascii) {
        for (std::size_t i = 0; i < objects.size(); ++i) {
            const std::string name = i < names.size() ? lineName(names[i]) : std::string();
            out.text(name.empty() ? "solid\n" : "solid " + name + "\n");
            objects[i].each([&](const auto* p0, const auto* p1, const auto* p2) {
                double n[3];
                normal(p0, p1, p2, n);
                out.text("  facet normal ");
                for (int k = 0; k < 3; ++k) {
                    out.number(n[k]);
                    out.text(k < 2 ? " " : "\n    outer loop\n");
                }
                for (const auto* p : {p0, p1, p2}) {
                    out.text("      vertex ");
                    for (int k = 0; k < 3; ++k) {
                        out.number(p[k]);
                        out.text(k < 2 ? " " : "\n");
                    }
                }
                out.text("    endloop\n  endfacet\n");
            });
            out.text(name.empty() ? "endsolid\n" : "endsolid " + name + "\n");
        }
    } else {
        // The rest of the 80 bytes stays zero. The text does not begin with "solid", which readers
        // commonly take as the mark of the text form.
        char header[80] = {};
        const char banner[] = "binary STL of the tvmesh library";
        std::memcpy(header, banner, sizeof banner - 1);
        out.bytes(header, sizeof header);
        out.little(static_cast<std::uint32_t>(total));
        for (const auto& o : objects)
            o.each([&](const auto* p0, const auto* p1, const auto* p2) {
                double n[3];
                normal(p0, p1, p2, n);
                // Normal and three corners fill 48 bytes; the last 2 of the 50 are the attribute
                // field, left at 0. Twelve facets thus make a file of 80 + 4 + 12 * 50 = 684
                // bytes.
                float record[12];
                for (int k = 0; k < 3; ++k) {
                    record[k] = static_cast<float>(n[k]);
                    record[3 + k] = static_cast<float>(p0[k]);
                    record[6 + k] = static_cast<float>(p1[k]);
                    record[9 + k] = static_cast<float>(p2[k]);
                }
                unsigned char bytes[50] = {};
                std::memcpy(bytes, record, 48);
                if constexpr (std::endian::native == std::endian::big)
                    for (int k = 0; k < 12; ++k) std::reverse(bytes + 4 * k, bytes + 4 * k + 4);
                out.bytes(bytes, sizeof bytes);
            });
    }
    out.close();
}

}  // namespace

void StlWriter::write(const std::u16string& path, const std::vector<std::shared_ptr<qndatacarrier::RenderDraw3D>>& objects,
                      const qnvec::Vector<std::u16string>& names, qnbase::Prop& options) {
    const bool ascii = asciiFormat(options, "stlformat");
    std::vector<RenderFacets> facets;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        if (!objects[i]) bad("render data " + std::to_string(i) + " is empty");
        facets.push_back(renderFacets(*objects[i], i));
    }
    writeStl(path, facets, names, ascii);
}

void StlWriter::write(const std::u16string& path, const std::vector<std::shared_ptr<Mesh>>& meshes,
                      const qnvec::Vector<std::u16string>& names, qnbase::Prop& options) {
    const bool ascii = asciiFormat(options, "stlformat");
    // Points and corners are copied out of the meshes, so the facets of all of them are in memory
    // until the file is written.
    std::vector<MeshFacets> facets;
    for (std::size_t i = 0; i < meshes.size(); ++i) {
        if (!meshes[i]) bad("mesh " + std::to_string(i) + " is empty");
        facets.push_back(meshFacets(*meshes[i], i));
    }
    writeStl(path, facets, names, ascii);
}

PlyWriter::PlyWriter(qnbase::Prop& options, const Mesh& mesh) : options_(options), mesh_(mesh) {}

// Asks for no minimum dimension: a mesh without two-dimensional elements gives a file with
// vertices and zero faces.
void PlyWriter::write() {
    options_.check("filename", true);
    const bool ascii = asciiFormat(options_, "plyformat");
    const std::u16string path = options_.getWString("filename");
    const std::vector<double> xyz = meshPoints(mesh_);
    std::vector<int> faces;  // count, then the corners, per face
    std::size_t nFaces = 0;
    forEachSurfaceElement(mesh_, [&](const int* c, bool quad) {
        // PLY lists corners in order round the face, so the tensor order swaps its last two:
        // (0,0), (1,0), (1,1), (0,1).
        if (quad)
            faces.insert(faces.end(), {4, c[0], c[1], c[3], c[2]});
        else
            faces.insert(faces.end(), {3, c[0], c[1], c[2]});
        ++nFaces;
    });
    Output out(path);
    // The counts must match the body, as readers find the end of a section by them. The types
    // named here fix the binary layout below: 24 bytes per vertex, 13 per triangle and 17 per
    // quadrilateral.
    out.text(std::string("ply\nformat ") + (ascii ? "ascii" : "binary_little_endian") + " 1.0\nelement vertex " +
             std::to_string(xyz.size() / 3) +
             "\nproperty double x\nproperty double y\nproperty double z\nelement face " + std::to_string(nFaces) +
             "\nproperty list uchar int vertex_indices\nend_header\n");
    if (ascii) {
        for (std::size_t i = 0; i < xyz.size(); i += 3) {
            out.number(xyz[i]);
            out.text(" ");
            out.number(xyz[i + 1]);
            out.text(" ");
            out.number(xyz[i + 2]);
            out.text("\n");
        }
        // k advances inside the body: from 3, 0, 1, 2 it reads the count 3 and three corners,
        // which leaves it at the next face's count.
        for (std::size_t k = 0; k < faces.size();) {
            const int n = faces[k++];
            out.number(n);
            for (int j = 0; j < n; ++j) {
                out.text(" ");
                out.number(faces[k++]);
            }
            out.text("\n");
        }
    } else {
        for (double v : xyz) out.little(v);
        for (std::size_t k = 0; k < faces.size();) {
            const int n = faces[k++];
            out.little(static_cast<std::uint8_t>(n));
            for (int j = 0; j < n; ++j) out.little(static_cast<std::int32_t>(faces[k++]));
        }
    }
    out.close();
}

}  // namespace qnmesh

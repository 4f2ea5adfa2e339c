// Hand-written records of virtual topologies and the geometries they come from, for the tests
// and fuzz seeds of the native-file records of virtual geometries.
#pragma once

#include <memory>
#include <string>

#include "geom2virtual.h"
#include "geom3virtual.h"
#include "virtualfixtures.h"

namespace virtualtest {

// boxWithSplitTop with its two top faces (5 and 6) joined into one face: the middle edge 14
// between them is ignored; every vertex keeps another edge.
inline std::shared_ptr<Geom3Virtual> splitTopComposite() { return compositeFacesOver(boxWithSplitTop(), {5, 6}); }

// twoRectangles (vertices 0..5, edge 3 from vertex 1 to 4 shared by domains 0 and 1) with
// both domains joined into one and the shared edge ignored.
inline std::shared_ptr<Geom2Virtual> twoRectanglesComposite() {
    auto real = twoRectangles();
    TopoEditor editor(*real);
    editor.composite(2, {{0, 1}, {1, 1}});
    editor.ignore(1, {3});
    auto g = std::make_shared<Geom2Virtual>();
    g->initVirtual(real);
    g->setVirtualTopo(std::make_shared<qngeom::VirtualTopo>(editor.topo()));
    g->setupArcLengthParameters();
    return g;
}

// The text record (without class header) of splitTopComposite's topology.
inline const std::string c_splitTopRecord = R"(5 # version
10 # number of vertices
# Vertices
7 Real 0  
7 Real 1  
7 Real 2  
7 Real 3  
7 Real 4  
7 Real 5  
7 Real 6  
7 Real 7  
7 Real 8  
7 Real 9  
15 # number of edges
# Edges
7 Real 0  
7 Real 1  
7 Real 2  
7 Real 3  
7 Real 4  
7 Real 5  
7 Real 6  
7 Real 7  
7 Real 8  
7 Real 9  
8 Real 10  
8 Real 11  
8 Real 12  
8 Real 13  
13 Igno Real 14  
6 # number of faces
# Faces
7 Real 0  
7 Real 1  
7 Real 2  
7 Real 3  
7 Real 4  
25 Comp 2 Real 5 1 Real 6 1  
1 # number of domains
# Domains
7 Real 0  
# Collapsed entities
0 # edges
0 # faces
0 # domains
# Physics entities
4 10 14 6 1 
)";

// The text record of twoRectanglesComposite's topology: no face block, the collapsed sets of
// edges and domains.
inline const std::string c_twoRectanglesRecord = R"(5 # version
6 # number of vertices
# Vertices
7 Real 0  
7 Real 1  
7 Real 2  
7 Real 3  
7 Real 4  
7 Real 5  
7 # number of edges
# Edges
7 Real 0  
7 Real 1  
7 Real 2  
7 Real 4  
7 Real 5  
7 Real 6  
12 Igno Real 3  
1 # number of domains
# Domains
25 Comp 2 Real 0 1 Real 1 1  
# Collapsed entities
0 # edges
0 # domains
# Physics entities
3 6 6 1 
)";

// Old records over boxWithSplitTop (10 vertices, 15 edges, 7 faces, 1 domain).
//
// Version 0: no collapsed sets and no physics counts; the middle edge 14 in the ignored tail;
// real face 6 is held by no entity, so it was collapsed, though its number is not below the
// six faces the entities hold.
inline const std::string c_oldRecordV0 = R"(0 # version
10 # number of vertices
# Vertices
7 Real 0  
7 Real 1  
7 Real 2  
7 Real 3  
7 Real 4  
7 Real 5  
7 Real 6  
7 Real 7  
7 Real 8  
7 Real 9  
15 # number of edges
# Edges
7 Real 0  
7 Real 1  
7 Real 2  
7 Real 3  
7 Real 4  
7 Real 5  
7 Real 6  
7 Real 7  
7 Real 8  
7 Real 9  
8 Real 10  
8 Real 11  
8 Real 12  
8 Real 13  
13 Igno Real 14  
6 # number of faces
# Faces
7 Real 0  
7 Real 1  
7 Real 2  
7 Real 3  
7 Real 4  
7 Real 5  
1 # number of domains
# Domains
7 Real 0  
)";

// Version 1: vertices 8 and 9 merged under the old tag "Merg"; edge 14 collapsed.
inline const std::string c_oldRecordV1 = R"(1 # version
9 # number of vertices
# Vertices
7 Real 0  
7 Real 1  
7 Real 2  
7 Real 3  
7 Real 4  
7 Real 5  
7 Real 6  
7 Real 7  
25 Merg 2 Real 8 1 Real 9 1  
15 # number of edges
# Edges
7 Real 0  
7 Real 1  
7 Real 2  
7 Real 3  
7 Real 4  
7 Real 5  
7 Real 6  
7 Real 7  
7 Real 8  
7 Real 9  
8 Real 10  
8 Real 11  
8 Real 12  
8 Real 13  
22 Igno Coll 1 Real 14 1  
7 # number of faces
# Faces
7 Real 0  
7 Real 1  
7 Real 2  
7 Real 3  
7 Real 4  
7 Real 5  
7 Real 6  
1 # number of domains
# Domains
7 Real 0  
# Collapsed entities
1 14 # edges
0 # faces
0 # domains
# Physics entities
4 9 14 7 1 
)";

// The splitTopComposite record as versions 3 and 4 stored it: after the collapsed sets three
// further vectors (four in version 4), which the reader passes over.
inline std::string oldRecordV3or4(int version) {
    std::string r = c_splitTopRecord;
    r.replace(0, 1, std::to_string(version));
    const std::string extra = version == 3 ? "2 7 8 \n0 \n1 3 \n" : "2 7 8 \n0 \n1 3 \n3 1 2 3 \n";
    r.insert(r.find("# Physics entities"), extra);
    return r;
}

} // namespace virtualtest

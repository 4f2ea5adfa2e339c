// The initialisation of the geometry library: the array library, the geometry option
// vocabulary and the geometry serialization factory.
#include "initializegeom.h"

#include <initializer_list>
#include <limits>
#include <memory>
#include <mutex>
#include <string>

#include "csgopts.h"
#include "geomserialfactory.h"
#include "initializedatacarrier.h"
#include "prop.h"
#include "qnarray.h"
#include "serializable.h"

namespace qngeom {

namespace {

using qnbase::Check;
using qnbase::Prop;
using qnbase::VecStr;

constexpr double c_max = std::numeric_limits<double>::max();
constexpr double c_pi = 3.141592653589793;

using Names = std::initializer_list<const char*>;

// Each name gets a check of its own, made by make.
template <class Make> void setEach(Names names, Make make) {
    for (const char* name : names) Prop::setCheckGlobal(name, make());
}

template <class Make> void appendEach(Names names, Make make) {
    for (const char* name : names) Prop::appendCheckGlobal(name, make());
}

void noCheck(Names names) {
    for (const char* name : names) Prop::setNoCheckGlobal(name);
}

template <class C> Check* choice(const char* def, const VecStr& words, const VecStr& descriptions) {
    return new C(def, words, descriptions);
}

// "off" and "on", stored as 0 and 1.
Check* offOnIndex(const char* def) {
    return choice<qnbase::ChkStringToIndex>(def, {"off", "on"}, {"Off", "On"});
}

// "off" and "on", stored as the word.
Check* offOnString(const char* def) {
    return choice<qnbase::ChkString>(def, {"off", "on"}, {"Off", "On"});
}

Check* anyString(const char* def) {
    return new qnbase::ChkString(def);
}

Check* openPositive(double def) {
    return new qnbase::ChkDoubleOpenInterval(def, 0.0, c_max);
}

Check* closed(double def, double lower, double upper) {
    return new qnbase::ChkDoubleInterval(def, lower, upper);
}

template <class C> Check* plain() {
    return new C();
}

template <class C, class T> Check* withDefault(T def) {
    return new C(def);
}

void registerGeneralOptions() {
    setEach({"gtol"}, [] { return openPositive(1e-10); });
    setEach({"restol"}, [] { return openPositive(1e-4); });
    setEach({"ns"}, plain<qnbase::ChkVectorString>);
    noCheck({"out"});
    setEach({"sf"}, plain<qnbase::ChkString>);
    setEach({"solidify"}, [] { return offOnIndex("off"); });
    setEach({"regularize"}, [] { return offOnIndex("on"); });
    setEach({"nargout"}, [] { return new qnbase::ChkIntInterval(1, 0, std::numeric_limits<int>::max()); });
    setEach({"csgopts"}, plain<ChkCsgOpts>);
    setEach({"paircand"}, [] { return choice<qnbase::ChkString>("all", {"all", "none"}, {"All", "None"}); });
    appendEach({"paircand"}, plain<qnbase::ChkVectorString>);
    setEach({"createpairs"}, [] { return new qnbase::ChkIntInterval(7, 0, 7); });
    setEach({"splitpairs"}, [] { return offOnIndex("off"); });
    setEach({"imprint"}, [] { return offOnIndex("on"); });
    setEach({"part"}, [] { return choice<qnbase::ChkString>("all", {"all", "none"}, {"All", "None"}); });
    appendEach({"part"}, plain<qnbase::ChkVectorInt>);
    for (const char* name : {"face", "edge", "point", "subdomain"}) {
        Prop::setCheckGlobal(name, new qnbase::ChkString(VecStr{"all", "none", "auto"}));
        Prop::appendCheckGlobal(name, new qnbase::ChkVectorInt());
    }
    // The delete's switches, as callers store them unchecked.
    setEach({"deladjent", "deladjvtx"}, plain<qnbase::ChkInt>);
    setEach({"manifoldize"}, [] { return offOnString("on"); });
}

void registerShapingOptions() {
    setEach({"wrkpln", "distance", "scale"}, plain<qnbase::ChkArray<double, 2>>);
    setEach({"twist"}, plain<qnbase::ChkVectorDouble>);
    setEach({"faces"}, plain<qnbase::ChkVectorInt>);
    setEach({"crossfaces"}, [] { return withDefault<qnbase::ChkInt>(0); });
    setEach({"nocanonize"}, [] { return withDefault<qnbase::ChkInt>(0); });
    setEach({"includeinput"}, [] { return withDefault<qnbase::ChkInt>(1); });
    setEach({"angles"}, plain<qnbase::ChkVectorDouble>);
    setEach({"revaxis"}, plain<qnbase::ChkArray<double, 2>>);
    setEach({"origfaces"}, [] { return offOnIndex("off"); });
    noCheck({"assoc"});
    setEach({"edges"}, plain<qnbase::ChkArray<int, 2>>);
    setEach({"radii", "dist1", "dist2", "lengths"}, plain<qnbase::ChkVectorDouble>);
    setEach({"trim"}, [] { return offOnIndex("off"); });
    setEach({"check"}, [] { return offOnIndex("on"); });
}

void registerImportOptions() {
    setEach({"importtol"}, [] { return openPositive(1e-5); });
    setEach({"layers"}, plain<qnbase::ChkVectorString>);
    appendEach({"layers"}, plain<qnbase::ChkVectorInt>);
    setEach({"coercion"}, [] {
        return choice<qnbase::ChkString>("off", {"solid", "surface", "curve", "off"},
                                         {"Coerce to solid", "Coerce to surface", "Coerce to curve", "No coercion"});
    });
    setEach({"repairtol"}, [] { return openPositive(1e-4); });
    setEach({"stltolabs"}, [] { return closed(1e-8, 0.0, c_max); });
    setEach({"stltolrel"}, [] { return closed(1e-8, 0.0, 1.0); });
    setEach({"cell"}, [] { return anyString(""); });
    noCheck({"curvesnap", "curvify", "epf", "includecrv", "includepts", "includesol", "pointsnap", "smalltol", "tol"});
    setEach({"igesinfo"}, [] { return offOnIndex("off"); });
    setEach({"surftrim"}, [] {
        return choice<qnbase::ChkString>("all", {"all", "none"}, {"Trim all trimmed surfaces", "Ignore trim curves"});
    });
    appendEach({"surftrim"}, plain<qnbase::ChkVectorInt>);
    setEach({"metercoord"}, [] { return offOnIndex("off"); });
    setEach({"geomrep"}, [] {
        return choice<qnbase::ChkString>("nurbs", {"analytic", "nurbs", "tavrel", "mesh", "spline"},
                                         {"Analytic manifold", "NURBS", "Bezier", "Mesh", "Splines"});
    });
    setEach({"repair", "split"}, [] { return offOnIndex("on"); });
    setEach({"clean"}, [] {
        return choice<qnbase::ChkString>("on", {"off", "on", "auto"}, {"Off", "On", "Automatic"});
    });
    setEach({"keepsolid", "keepbnd"}, [] { return offOnIndex("on"); });
    setEach({"keepfree", "removeredundant"}, [] { return offOnIndex("off"); });
    setEach({"prettyprint"}, [] { return offOnIndex("on"); });
    setEach({"initprogress", "finalprogress"}, [] { return withDefault<qnbase::ChkDouble>(0.0); });
    noCheck({"stitchmethod", "trcrvrevdir"});
    setEach({"snaptol"}, [] { return openPositive(1e-4); });
}

// Angles in radians.
void registerDetectionOptions() {
    setEach({"faceangle"}, [] { return closed(1.8, 0.0, 2 * c_pi); });
    setEach({"neighangle"}, [] { return closed(0.35, 0.0, c_pi); });
    setEach({"extrangle"}, [] { return closed(0.01, 0.0, c_pi / 2); });
    setEach({"planarangle"}, [] { return closed(0.01, 0.0, c_pi); });
    setEach({"facecurv"}, [] { return closed(0.2, 0.0, c_pi); });
    setEach({"faceparam"}, [] { return offOnIndex("on"); });
    setEach({"minareaplane"}, [] { return closed(0.005, 0.0, 1.0); });
    noCheck({"minareaextr"});
    setEach({"minareacurv"}, [] { return closed(1.0, 0.0, 1.0); });
    setEach({"facecleanup"}, [] { return closed(0.01, 0.0, 1.0); });
    setEach({"facemaxangle"}, [] { return closed(0.25, 0.0, c_pi); });
    setEach({"planarfacemaxangle"}, [] { return closed(0.01, 0.0, c_pi); });
    setEach({"planarfaceminareafraction"}, [] { return closed(0.005, 0.0, 1.0); });
    setEach({"detectadjfillets"}, [] { return offOnIndex("on"); });
    setEach({"sdim"}, [] { return withDefault<qnbase::ChkInt>(2); });
    setEach({"edgemaxangle"}, [] { return closed(c_pi, 0.0, c_pi); });
    setEach({"detectedgesstraight"}, [] { return offOnIndex("off"); });
    setEach({"straightedgeparam"}, [] { return closed(1.0, 0.0, 1.0); });
    setEach({"detectedgesplanar"}, [] { return offOnIndex("off"); });
    setEach({"planaredgeparam"}, [] { return closed(1.0, 0.0, 1.0); });
    setEach({"minrellength"}, [] { return closed(1.0, 0.0, 1.0); });
    setEach({"minabslength"}, [] { return withDefault<qnbase::ChkDouble>(0.0); });
}

void registerPlacementAndPlotOptions() {
    setEach({"base"}, [] { return new qnbase::ChkString(VecStr{"corner", "center"}); });
    setEach({"const"}, [] { return new qnbase::ChkVectorString(VecStr(), VecStr()); });
    for (const char* name : {"pos", "axis"}) {
        Prop::setCheckGlobal(name, new qnbase::ChkVectorString());
        Prop::appendCheckGlobal(name, new qnbase::ChkVectorDouble());
    }
    setEach({"rot"}, plain<qnbase::ChkString>);
    appendEach({"rot"}, [] { return withDefault<qnbase::ChkDouble>(0.0); });
    setEach({"displ"}, plain<qnbase::ChkArray<double, 2>>);
    noCheck({"ct", "pt", "ft", "st"});

    setEach({"boxcolor"}, [] { return anyString("k"); });
    setEach({"boxstyle"}, [] { return anyString("--"); });
    setEach({"ctrlmarker"}, [] { return anyString("o"); });
    setEach({"ctrlmode", "edgearrows"}, [] { return offOnString("off"); });
    setEach({"detail"}, [] {
        return choice<qnbase::ChkString>("normal", {"fine", "normal", "coarse"}, {"Fine", "Normal", "Coarse"});
    });
    for (const char* name : {"edgelabels", "facelabels", "pointlabels", "sublabels"}) {
        Prop::setCheckGlobal(name, offOnString("off"));
        Prop::appendCheckGlobal(name, new qnbase::ChkVectorString());
    }
    setEach({"facemode", "submode"}, [] { return offOnString("on"); });
    setEach({"pointcolor"}, [] { return anyString("k"); });
    appendEach({"pointcolor"}, plain<qnbase::ChkVectorDouble>);
    setEach({"pointmode"}, [] {
        return choice<qnbase::ChkString>("on", {"off", "on", "isolated"}, {"Off", "On", "Isolated"});
    });
    setEach({"pointmarker"}, [] { return anyString("o"); });
    setEach({"od"}, plain<qnbase::ChkVectorInt>);

    setEach({"odp"}, plain<qnbase::ChkArray<double, 2>>);
    noCheck({"par", "edim1", "edim2"});
    setEach({"dom1", "dom2"}, [] { return withDefault<qnbase::ChkInt>(1); });
    setEach({"start1", "start2"}, [] { return closed(0.5, 0.0, 1.0); });
    setEach({"srcfem", "destfem"}, [] { return withDefault<qnbase::ChkInt>(1); });
    noCheck({"solnum"});
}

void registerCopyAndVirtualOptions() {
    setEach({"srcdata"}, [] {
        return choice<qnbase::ChkString>("mesh", {"deformed", "mesh", "plot", "geom", "binary"},
                                         {"Deformed", "Mesh", "Plot", "Geom", "Binary"});
    });
    setEach({"drawtag", "srctags"}, plain<qnbase::ChkVectorString>);
    setEach({"destfield"}, [] { return new qnbase::ChkVectorString(VecStr{"geom", "mesh"}, VecStr{"mesh", "geom", "draw"}); });
    noCheck({"edgmap"});
    setEach({"matrixhom"}, plain<qnbase::ChkArray<double, 2>>);
    setEach({"sourcevtx", "destinationvtx"}, plain<qnbase::ChkVectorInt>);

    for (const char* name : {"ignovtx", "ignoedg", "ignofac", "compedg", "compfac", "compdom"}) {
        Prop::setCheckGlobal(name, new qnbase::ChkString(VecStr{"all", "none"}));
        Prop::appendCheckGlobal(name, new qnbase::ChkVectorInt());
    }
    setEach({"colledg", "collfac", "collfacregions", "collapsedfac"}, plain<qnbase::ChkVectorInt>);
    setEach({"collfactovtxtol", "collfacnarrowtol"}, [] { return withDefault<qnbase::ChkDouble>(-1.0); });
    setEach({"mergvtx", "mergedgkeep", "mergedgremove"}, plain<qnbase::ChkVectorInt>);
    setEach({"ignoadj"}, [] { return offOnIndex("on"); });
    setEach({"ignomerged", "createcomposite"}, [] { return offOnIndex("off"); });
    setEach({"keepformesh"}, plain<qnbase::ChkInt>);
    setEach({"forcekeepvtx"}, plain<qnbase::ChkVectorInt>);
    setEach({"forcecollapse"}, plain<qnbase::ChkInt>);
    setEach({"render", "meshrender"}, plain<qnbase::ChkAny>);

    setEach({"shortedges", "smallfaces", "sliverfaces", "contvertices", "narrowfaceregions", "thindomains"},
            [] { return offOnIndex("on"); });
    setEach({"maxrelsize", "maxabssize", "contangletol"}, plain<qnbase::ChkDouble>);
    setEach({"narrowfound", "narrowcoll"}, plain<qnbase::ChkInt>);
    setEach({"facprocessed"}, plain<qnbase::ChkVectorInt>);
    setEach({"arclenparam"}, plain<qnbase::ChkDouble>);
    setEach({"vtxcoordproj"}, plain<qnbase::ChkVectorDouble>);

    setEach({"compat"}, [] {
        return new qnbase::ChkString("5.5", VecStr{"3.5a", "4.0", "4.0a", "4.2a", "4.3b", "5.0", "5.1", "5.5"});
    });
    setEach({"swapedg"}, [] { return offOnString("off"); });
    noCheck({"classifyplanar.numpartitions", "classifyplanar.partition", "classifyplanar.points",
             "classifyplanar.directions", "classifyplanar.normals", "curvProp.radius", "curvProp.center",
             "curvProp.axis"});
    setEach({"virtopprocess"}, plain<qnbase::ChkAny>);
}

// The assembly of a rendering mesh from the inputs of an operation.
void registerRenderAssemblyOptions() {
    setEach({"inAssocIDs", "outAssocIDs"}, plain<ChkVector2Int>);
    setEach({"thisAssocID"}, plain<qnbase::ChkVectorInt>);
    // Only its presence is read.
    setEach({"transform"}, plain<qnbase::ChkAny>);
}

std::mutex g_initMutex;
bool g_started = false;

}  // namespace

ChkVector2Int::~ChkVector2Int() = default;

bool ChkVector2Int::parse(boost::any& value) const { return boost::any_cast<qnbase::Vec2Int>(&value) != nullptr; }

bool ChkVector2Int::getDefault(boost::any&) const { return false; }

void ChkVector2Int::typeDescr(std::string& text) const { text = "A cell vector of int vectors."; }

void initializeGeom() {
    // The flag is set before any step, so that a failed first call is not repeated; callers
    // that arrive while the first call runs wait on the mutex.
    std::lock_guard<std::mutex> lock(g_initMutex);
    if (g_started) return;
    g_started = true;
    qnarray::initializeArray();
    registerGeneralOptions();
    registerShapingOptions();
    registerImportOptions();
    registerDetectionOptions();
    registerPlacementAndPlotOptions();
    registerCopyAndVirtualOptions();
    registerRenderAssemblyOptions();
    qnbase::Serializable::addFactory(std::make_shared<GeomSerialFactory>());
    qndatacarrier::initializeDataCarrier();
}

}  // namespace qngeom

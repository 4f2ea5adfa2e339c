// Symbol records: 10^5 symbols of mixed kinds written and read through the binary memory stream
// against the same fields written and read with the bare stream operators into plain structs;
// DESymbolData::create by identifier against a lookup in a std::unordered_map of factories; and
// the re-layout (createParts and computeBoundingBox) of 10^4 distance and angle symbols.
#include "desymboldata.h"

#include <benchmark/benchmark.h>

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "bench_ratio.h"
#include "desymboldataangle.h"
#include "desymboldatadistance.h"
#include "desymboldataradius.h"
#include "desymboldatasimpleconstraint.h"
#include "draweditmanager.h"
#include "serialstream.h"
#include "symbolhost.h"

namespace {

using qnvec::DVec2;
// A multiple of four, so each of the four kinds in the mixed list occurs 25000 times. Both record
// rows walk this many records per pass and report items per second from it.
constexpr int c_records = 100000;

// The four kinds of the mixed list, in turn.
std::shared_ptr<DESymbolData> symbolAt(int i) {
    // Positions move with the index so that records of one kind differ; i = 3 gives x = 1.5.
    const double x = i * 0.5;
    switch (i % 4) {
    case 0: {
        auto s = std::make_shared<DESymbolDataDistance>(i);
        s->setPos(1, DVec2(x, 1));
        s->setArrowDispl(0.25);
        s->setText("12.5");
        return s;
    }
    case 1: {
        auto s = std::make_shared<DESymbolDataAngle>(i);
        s->setDir(0, DVec2(1, 0));
        s->setDir(1, DVec2(0, 1));
        s->setIsect(DVec2(x, 0));
        s->setText("90[deg]");
        return s;
    }
    case 2: {
        auto s = std::make_shared<DESymbolDataRadius>(i);
        s->setArc(DESymbolDataUtil::CircleArc(DVec2(x, 0), 2, 0, 3, 1));
        s->setText("R2");
        return s;
    }
    default: {
        auto s = std::make_shared<DESymbolDataCoincident>(i);
        s->setBasePos(DVec2(x, 2));
        s->setDispl(DVec2(4, 4));
        return s;
    }
    }
}

// Built on the first call and kept for the whole run. The benchmark takes the reference before its
// timing loop, so building the list is never timed.
const std::vector<std::shared_ptr<DESymbolData>>& mixed() {
    static const std::vector<std::shared_ptr<DESymbolData>> list = [] {
        std::vector<std::shared_ptr<DESymbolData>> v;
        for (int i = 0; i < c_records; ++i) v.push_back(symbolAt(i));
        return v;
    }();
    return list;
}

void BM_Records_ours(benchmark::State& state) {
    const auto& list = mixed();
    SerialByteVector bytes;
    std::vector<std::shared_ptr<DESymbolData>> back(list.size());
    for (auto _ : state) {
        bytes.clear();
        OSerialBinaryMemoryStream os(bytes);
        for (const auto& s : list) os << s;
        ISerialBinaryMemoryStream is(bytes);
        // Values come back in the order in which they were written, so this loop must run over the
        // slots just as the writing loop ran over the list.
        for (auto& s : back) is >> s;
        benchmark::DoNotOptimize(back.back().get());
        // Reading fills empty pointers; releasing what was read is not part of it.
        state.PauseTiming();
        // The size stays the same, so the next pass again finds one empty slot per record.
        back.assign(list.size(), nullptr);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * c_records);
}
BENCHMARK(BM_Records_ours)->Name("Records/ours")->Unit(benchmark::kMillisecond);

// The same fields as plain structs, written and read with the bare operators.
struct Head {
    int id = 0, type = 8, marking = 2, policy = 0, symbolType = 0;
    bool valid = true, modified = false;
};
// One struct serves all four kinds, and each kind streams only some of the members. The angle kind
// goes furthest into v, up to v[6]; the radius kind uses all four doubles; the coincident kind is
// the only one to use i and the only one without text.
struct Plain {
    Head h;
    int kind = 0;
    double d[4] = {};
    bool b[2] = {};
    DVec2 v[8];
    int i[1] = {};
    std::string text;
};
// The position in this array is the kind number: it follows the turn of symbolAt, and readPlain
// turns an identifier back into a kind by it. Reordering the entries means changing the switches
// in writePlain and readPlain as well.
const char* const plainIds[] = {"DESymbolDataDistance", "DESymbolDataAngle", "DESymbolDataRadius",
                                "DESymbolDataCoincident"};

// The reader knows a field only by its place in the sequence, so this order and the one in
// readHead must change together.
void writeHead(OSerialStream& os, const Head& h) {
    os << h.id << h.type << h.marking << h.policy << h.symbolType << h.valid << h.modified;
}
void readHead(ISerialStream& is, Head& h) {
    is >> h.id >> h.type >> h.marking >> h.policy >> h.symbolType >> h.valid >> h.modified;
}
void writeV(OSerialStream& os, const DVec2& v) { os << v.x << v.y; }
void readV(ISerialStream& is, DVec2& v) { is >> v.x >> v.y; }

// A record is the number 1, the identifier, the head and then the fields of its kind. readPlain
// mirrors this case by case; a field added on one side only would shift everything read after it,
// including the following records.
void writePlain(OSerialStream& os, const Plain& p) {
    os << 1 << std::string(plainIds[p.kind]);
    writeHead(os, p.h);
    switch (p.kind) {
    case 0:
        os << p.d[0] << p.d[1] << p.b[0];
        for (int k = 0; k < 3; ++k) writeV(os, p.v[k]);
        os << p.text;
        break;
    case 1:
        os << p.d[0] << p.d[1] << p.b[0] << p.b[1];
        for (int k = 0; k < 3; ++k) writeV(os, p.v[k]);
        // The two flags go out a second time here. The reader takes them twice too, and the second
        // pair overwrites the first.
        os << p.text << p.b[0] << p.b[1];
        for (int k = 3; k < 7; ++k) writeV(os, p.v[k]);
        break;
    case 2:
        // Seven doubles, one flag and the text. Of v[1] only x is streamed.
        os << p.d[0] << p.d[1] << p.v[0].x << p.v[0].y << p.d[2] << p.d[3] << p.v[1].x << p.b[0] << p.text;
        break;
    default:
        writeV(os, p.v[0]);
        writeV(os, p.v[1]);
        os << p.i[0] << p.d[0] << p.d[1];
        writeV(os, p.v[2]);
    }
}

void readPlain(ISerialStream& is, Plain& p) {
    int set = 0;
    std::string id;
    is >> set >> id;
    // The kind must be known before the fields, as it decides how many of them follow. Kind 0
    // takes one string comparison, kinds 2 and 3 take three, and any unknown identifier is read
    // with the layout of kind 3.
    p.kind = id == plainIds[0] ? 0 : id == plainIds[1] ? 1 : id == plainIds[2] ? 2 : 3;
    readHead(is, p.h);
    switch (p.kind) {
    case 0:
        is >> p.d[0] >> p.d[1] >> p.b[0];
        for (int k = 0; k < 3; ++k) readV(is, p.v[k]);
        is >> p.text;
        break;
    case 1:
        is >> p.d[0] >> p.d[1] >> p.b[0] >> p.b[1];
        for (int k = 0; k < 3; ++k) readV(is, p.v[k]);
        is >> p.text >> p.b[0] >> p.b[1];
        for (int k = 3; k < 7; ++k) readV(is, p.v[k]);
        break;
    case 2:
        is >> p.d[0] >> p.d[1] >> p.v[0].x >> p.v[0].y >> p.d[2] >> p.d[3] >> p.v[1].x >> p.b[0] >> p.text;
        break;
    default:
        readV(is, p.v[0]);
        readV(is, p.v[1]);
        is >> p.i[0] >> p.d[0] >> p.d[1];
        readV(is, p.v[2]);
    }
}

void BM_Records_peer(benchmark::State& state) {
    std::vector<Plain> list(c_records);
    for (int i = 0; i < c_records; ++i) {
        // The same turn as in symbolAt, so record i has the same identifier and text in both rows:
        // record 6 is a radius with "R2".
        list[i].kind = i % 4;
        list[i].h.id = i;
        const char* const texts[] = {"12.5", "90[deg]", "R2", ""};
        list[i].text = texts[i % 4];
    }
    SerialByteVector bytes;
    // These structs are overwritten in place on every pass. Nothing has to be released in between,
    // so this loop needs no pause.
    std::vector<Plain> back(list.size());
    for (auto _ : state) {
        bytes.clear();
        OSerialBinaryMemoryStream os(bytes);
        for (const Plain& p : list) writePlain(os, p);
        ISerialBinaryMemoryStream is(bytes);
        for (Plain& p : back) readPlain(is, p);
        benchmark::DoNotOptimize(back.back().h.id);
    }
    state.SetItemsProcessed(state.iterations() * c_records);
}
BENCHMARK(BM_Records_peer)->Name("Records/peer")->Unit(benchmark::kMillisecond);

const char* const allIds[] = {"DESymbolDataDistance",      "DESymbolDataTotalEdgeLength", "DESymbolDataAngle",
                              "DESymbolDataPosition",      "DESymbolDataRadius",          "DESymbolDataCoincident",
                              "DESymbolDataPerpendicular", "DESymbolDataTangent",         "DESymbolDataParallel",
                              "DESymbolDataConcentric",    "DESymbolDataEqualDistance",   "DESymbolDataEqualRadius",
                              "DESymbolDataSquare",        "DESymbolDataRectangle",       "DESymbolDataCircle",
                              "DESymbolDataEllipse"};

// The strings are made once, so neither creation row times the conversion from a literal.
const std::vector<std::string>& idStrings() {
    static const std::vector<std::string> ids(std::begin(allIds), std::end(allIds));
    return ids;
}

// One creation per iteration; the time per iteration is the time per call.
void BM_Create_ours(benchmark::State& state) {
    const auto& ids = idStrings();
    std::size_t k = 0;
    for (auto _ : state) {
        std::shared_ptr<DESymbolData> s = DESymbolData::create(ids[k]);
        benchmark::DoNotOptimize(s.get());
        // Cycles through the sixteen identifiers, so the reported time is a mean over the kinds.
        // It includes releasing the symbol, as s ends with each iteration.
        k = (k + 1) % ids.size();
    }
}
BENCHMARK(BM_Create_ours)->Name("Create/ours");

void BM_Create_peer(benchmark::State& state) {
    using Factory = std::function<std::shared_ptr<DESymbolData>()>;
    std::unordered_map<std::string, Factory> table;
    for (const std::string& id : idStrings()) {
        const std::shared_ptr<DESymbolData> probe = DESymbolData::create(id);
        // The factory holds its probe by value, so the probe lives as long as the table. Four of
        // these entries are replaced below; the other twelve go on duplicating.
        table[id] = [probe] { return probe->duplicate(); };
    }
    // The kinds' own creators, as the table would hold them.
    table["DESymbolDataDistance"] = &DESymbolDataDistance::create;
    table["DESymbolDataAngle"] = &DESymbolDataAngle::create;
    table["DESymbolDataRadius"] = &DESymbolDataRadius::create;
    table["DESymbolDataCoincident"] = &DESymbolDataCoincident::create;
    const auto& ids = idStrings();
    std::size_t k = 0;
    for (auto _ : state) {
        // The result of find is used without a test because the table was filled from the same
        // list of identifiers.
        std::shared_ptr<DESymbolData> s = table.find(ids[k])->second();
        benchmark::DoNotOptimize(s.get());
        k = (k + 1) % ids.size();
    }
}
BENCHMARK(BM_Create_peer)->Name("Create/peer");

// With a factor of 1 everywhere, a length on the screen equals the length in the plane, and the
// layout does not vary with position.
class UnitMap : public PlaneScreenMap {
public:
    float worldToScreenFactor(float, float) const override { return 1; }
};

void BM_Relayout(benchmark::State& state) {
    // Every symbol refers to the edge of object 1 and one of its vertices.
    detest::SymbolHost host;
    DrawEditManager& m = host.facade;
    auto map = std::make_shared<UnitMap>();
    m.setPlaneScreenMap(map);
    m.applyChanges(detest::onePolyline({{0, 0}, {100, 0}}));
    host.impl->others = {{1, 1, 0, {}}, {0, 1, 1, {}}};

    std::vector<std::shared_ptr<DESymbolData>> symbols;
    for (int i = 0; i < 10000; ++i) {
        // The argument is only ever 0 or 1, which gives 5000 distance and 5000 angle symbols.
        symbols.push_back(symbolAt(i % 2));
        // The first layout happens here, so that the timed loop measures only laying out again.
        symbols.back()->createParts(m);
    }
    for (auto _ : state) {
        for (const auto& s : symbols) {
            s->createParts(m);
            s->computeBoundingBox(*map);
        }
        benchmark::DoNotOptimize(symbols.back()->getBoundingBox().getMaxX());
    }
    // Seconds per million symbols: microseconds per symbol.
    state.counters["us_per_symbol"] = benchmark::Counter(static_cast<double>(state.iterations()) * symbols.size() / 1e6,
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Relayout)->Name("Relayout")->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return tvbench::runWithRatios(argc, argv); }

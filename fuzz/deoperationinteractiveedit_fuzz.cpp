// Fuzz target of the interactive operations: the input is a script of pointer and key events
// (every type, entities with valid and invalid ids, positions, modifiers), sketch actions, box
// selections, status changes, snapping settings, operation changes and change records applied
// in between, run against a sketch of polygons and segments in the interactive edit (mode 0) or
// the selection-widget input (mode 2). Every failure must be a qnbase::Exception.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>

#include "deoperation.h"
#include "draweditmanager.h"
#include "draweditmanagerupdatedata.h"
#include "exception.h"
#include "ideoperationadvisor.h"
#include "serialstream.h"
#include "snapclient.h"
#include "snapmanager.h"

namespace {

// Reads bytes of the script; past the end every read gives 0.
struct Script {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at = 0;
    bool more() const { return at < size; }
    // The position stops at the end of the data, so an event cut short is completed with zeros.
    std::uint8_t byte() { return at < size ? data[at++] : 0; }
    // Gives -2 to 253, so that ids below the valid range occur too: byte 0 is -2 and byte 3 is 1.
    int small() { return static_cast<int>(byte()) - 2; }
    // Uses one byte for NaN or infinity and otherwise two, a coarse and a fine one: 48 and 100
    // give 8 * 0.25 + 0.1 = 2.1. Finite results lie between -10 and 53.505.
    double coord() {
        const std::uint8_t b = byte();
        if (b == 255) return std::numeric_limits<double>::quiet_NaN();
        if (b == 254) return std::numeric_limits<double>::infinity();
        return (b - 40) * 0.25 + byte() * 0.001;
    }
};

// Two polygons, a segment and a full circle as a free-drawing record of the revision.
std::shared_ptr<FreeDEMUpdateData> sketch(int revision) {
    FreeDEMUpdateData::VisibleObjectMap visible;
    FreeDEMUpdateData::FeatureByteMap bytes;
    auto add = [&](int feature, const std::vector<unsigned char>& block) {
        // Features 1 to 4 get the ids 1, 3, 5 and 7. The gaps between them let a script name ids
        // that do not exist.
        visible[feature] = {2 * feature - 1};
        bytes[feature].assign(block.begin(), block.end());
    };
    const auto open = detest::polygonBlock({{0, 0}, {2, 0}, {2, 2}, {0, 2}, {-1, 1}});
    const auto closed = detest::polygonBlock({{5, 0}, {7, 0}, {6, 2}}, true);
    const auto segment = detest::lineSegmentBlock({0, 5}, {8, 5});
    std::vector<unsigned char> circle;
    // The circle block is put together by hand, an int followed by five doubles, so the order of
    // the appends is its byte layout.
    detest::appendLE<int>(circle, 3);
    for (double v : {4.0, 8.0, 1.5, 7.0, 0.0}) detest::appendLE(circle, v);
    add(1, open);
    add(2, closed);
    add(3, segment);
    add(4, circle);
    auto record = std::make_shared<FreeDEMUpdateData>(revision);
    record->generateFreeUpdateData(visible, bytes);
    return record;
}

// Takes three bytes: type, object, part. They are chosen independently, so the type need not fit
// the object or the part. The reads are separate statements to keep their order fixed.
RDEntity entityOf(Script& s) {
    static const DEEntityType types[] = {None,       PointObject,   CurveObject, CgSymbolObject, VertexPart,
                                         EdgePart,   ArrowPart,     TextLabelPart, VertexPart,   EdgePart};
    RDEntity r;
    r.type = types[s.byte() % 10];
    r.objectId = s.small();
    r.partId = s.small();
    return r;
}

// Runs as a namespace-scope initializer, so the library is registered once, before the first input
// uses a manager.
bool configured = [] {
    DrawEditManager::registerCGHLibrary(CGH_STUB_PATH);
    return true;
}();

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    (void)configured;
    Script s{data, size};
    // A new manager for each input keeps runs independent. It is declared before the client built
    // on it, so the client is destroyed first.
    DrawEditManager m;
    detest::SnappingClient client(m);
    client.points.points = {{3, 3}};
    int revision = 1;
    // Records replace the objects the snap manager points into: the client resets it first.
    auto apply = [&](const qnutil::DrawEditManagerUpdateData& record) {
        client.snap.reset();
        m.applyChanges(record);
        m.setCanvasLimits(-20, 20, -20, 20);
    };
    try {
        apply(*sketch(revision));
        DEOperationInput input;
        input.advisor = &client;
        // The first byte of the script picks the mode: odd for the selection widget, even for the
        // interactive edit.
        m.activateOperation((s.byte() & 1) != 0 ? SelWidgetInput : InteractiveEdit, input);
        m.setSketchStatus(SketchStatus(1));
    } catch (const qnbase::Exception&) {
        // Without a sketch and an active operation the steps have nothing to run against, so the
        // input ends here.
        return 0;
    }
    // The limit of 200 bounds the time of a long script. The check for more bytes is needed
    // because reads past the end give 0, which would go on producing entity events.
    for (int step = 0; step < 200 && s.more(); ++step) {
        // The try is inside the loop, so a refused step ends alone and the next one meets the
        // manager as the failure left it. Bytes already read stay consumed.
        try {
            switch (s.byte() % 9) {
            case 0:
            case 1: {
                DEEntityEvent e;
                e.type = s.byte() % 10;
                e.entity = entityOf(s);
                e.position.x = s.coord();
                e.position.y = s.coord();
                e.modifiers = s.byte() & 7;
                m.handleEntityEvent(e);
                break;
            }
            case 2:
                m.runSketchAction(static_cast<DEDrawSketchAction>(s.byte() % 9), 0);
                break;
            case 3: {
                qnvec::Vector<int> symbols;
                qnvec::Vector<RDEntity> parts;
                // The count is read once, when the loop starts: up to 3 symbols here and up to 5
                // parts in the next loop.
                for (int n = s.byte() % 4; n > 0; --n) symbols.push_back(s.small());
                for (int n = s.byte() % 6; n > 0; --n) parts.push_back(entityOf(s));
                m.boxSelect(DEMouseState(), symbols, parts, (s.byte() & 1) != 0);
                break;
            }
            case 4:
                m.setSketchStatus(SketchStatus(s.byte() % 3));
                break;
            case 5:
                client.settings.mode = static_cast<SnapMode>(s.byte() % 11);
                client.settings.geom = (s.byte() & 1) != 0;
                client.settings.grid = (s.byte() & 1) != 0;
                client.settings.distance = s.byte() * 0.01;
                // An odd byte gives -1. An even one is followed by a second byte, which gives a
                // multiple of 16 up to 4080.
                client.selectable = (s.byte() & 1) != 0 ? -1 : s.byte() * 16;
                // A braced list is evaluated from left to right, so x is read before y.
                client.snap.setPreviousPoint({s.coord(), s.coord()});
                m.setSelectionFilter(s.byte() & 15);
                break;
            case 6: {
                // 0 activates a mode, 1 deactivates one, and 2 and 3 reactivate the current
                // operation with true and false.
                const int what = s.byte() % 4;
                DEOperationInput input;
                input.advisor = &client;
                if (what == 0)
                    m.activateOperation(static_cast<DEOperationMode>(s.byte() % 5), input);
                else if (what == 1)
                    m.deactivateOperation(static_cast<DEOperationMode>(s.byte() % 4));
                else
                    m.reactivateCurrentOperation(what == 2);
                break;
            }
            case 7: {
                const int what = s.byte() % 3;
                if (what == 0) {
                    // The counter rises before the record is built, so the first replacement
                    // sketch carries revision 2.
                    apply(*sketch(++revision));
                } else if (what == 1) {
                    apply(qnutil::ClearDEMUpdateData());
                } else {
                    // The revision comes from the manager and not from the local counter, since
                    // clear records and records read from bytes are applied without updating that
                    // counter.
                    SelectionDEMUpdateData d(m.getRevision());
                    d.sequence = s.byte();
                    d.objectId = s.small();
                    d.partKind = s.byte() & 1;
                    d.marking = Selected;
                    d.markedPartIds = {s.small()};
                    d.restart = (s.byte() & 1) != 0;
                    apply(d);
                }
                break;
            }
            default: {
                // The rest of the script, up to a length, as records read from bytes.
                std::size_t n = s.byte() * 8u;
                // Keeps the copy inside the input: a byte of 10 asks for 80 bytes, but with 30
                // left n becomes 30. The position never exceeds the size, so the subtraction
                // cannot wrap.
                if (n > s.size - s.at) n = s.size - s.at;
                const SerialByteVector bytes(s.data + s.at, s.data + s.at + n);
                // The position moves on before decoding, so a record that fails is not read again
                // as script steps.
                s.at += n;
                ISerialBinaryMemoryStream is(bytes);
                for (int i = 0; i < 4 && is.remainingBound() > 0; ++i) {
                    std::shared_ptr<qnutil::DrawEditManagerUpdateData> record;
                    try {
                        record = qnutil::DrawEditManagerUpdateData::deserializePolymorphic(is);
                    } catch (const qnbase::Exception&) {
                        // After a failed read the place of the next record is unknown, so the rest
                        // of the block is dropped. A failure in apply goes to the outer catch and
                        // ends the step as well.
                        break;
                    }
                    if (record) apply(*record);
                }
                break;
            }
            }
        } catch (const qnbase::Exception&) {
        }
    }
    return 0;
}

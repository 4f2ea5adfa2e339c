// The groups of shared blocks, the layout and the in-place transfer of a PostDataObject.
#include "postdataobject.h"

#include <climits>
#include <cmath>
#include <limits>

#include "blockserialization.h"
#include "exception.h"
#include "recordio.h"

namespace qndatacarrier {

namespace {

// Describes groups of shared blocks by a flat list of integers, the parameters, and moves the
// values separately, through a stream or through an in-place holder. The parameters carry the
// counts and lengths, so a receiver first sizes its blocks with initFromParameters and then has
// them filled, by deserializeRaw or at the addresses createBlocks hands out. This works only while
// both sides walk groups, members and properties in the same order. Adding a block stores the
// pointer, so later changes to the caller's block show through here.
const int c_inPlaceVersion = 1;

// The static gives the returned reference something that outlives the call when the pointer is
// null.
template <class T>
const T& orEmpty(const std::shared_ptr<T>& p) {
    static const T empty;
    return p ? *p : empty;
}

void checkType(int type) {
    if (type < PostDataObject::TYPE_FIRST || type > PostDataObject::TYPE_LAST)
        QN_THROW("Invalid_data_carrier_index", "object type", type);
}

// Writes the number of rows and then each length, so rows of 3, 0 and 2 values give 3, 3, 0, 2. A
// null set gives -1 and an empty one 0, which keeps the two apart on the receiving side.
template <class Rows>
void rowShape(const std::shared_ptr<Rows>& rows, qnvec::Vector<int>& params) {
    if (!rows) {
        params.push_back(-1);
        return;
    }
    params.push_back(static_cast<int>(rows->size()));
    for (const auto& r : *rows) params.push_back(static_cast<int>(r.size()));
}

// A flat list needs one number, its length, or -1 for null.
template <class List>
void listShape(const std::shared_ptr<List>& list, qnvec::Vector<int>& params) {
    params.push_back(list ? static_cast<int>(list->size()) : -1);
}

// An empty row still adds a block, of zero bytes, so the blocks match the row lengths in the
// parameters one for one. The address is the row's own storage: don't resize the row while the
// holder still uses it.
template <class Rows>
void rowBlocks(const std::shared_ptr<Rows>& rows, InPlaceSerDataHolder& holder) {
    if (!rows) return;
    for (auto& r : *rows) holder.addDataBlock(static_cast<int>(r.size() * sizeof(r[0])), r.data());
}

template <class List>
void listBlock(const std::shared_ptr<List>& list, InPlaceSerDataHolder& holder) {
    if (list) holder.addDataBlock(static_cast<int>(list->size() * sizeof((*list)[0])), list->data());
}

// Calls rows(member) for each row set of group g and list(member) for each flat list, in the
// order that the parameters, the blocks and the records keep.
template <class Group, class RowsFn, class ListFn>
void eachMember(Group& g, RowsFn rows, ListFn list) {
    // initFromParameters reads the members in this order without calling eachMember, so a new or
    // moved member has to be changed there as well, together with the figure of seven parameters
    // per group.
    rows(g.vertices);
    rows(g.elementIndices);
    rows(g.data);
    rows(g.boundaryIndices);
    list(g.vertexElems);
    rows(g.normals);
    list(g.normalIndices);
}

// Reads parameters in order; every read is checked against what remains, every count against
// the parameters it needs, and the bytes the blocks will take against the transfer's limit.
class ParamReader {
public:
    // The blocks described may take byteLimit bytes at most.
    ParamReader(const qnvec::Vector<int>& p, std::uint64_t byteLimit) : p_(p), byteLimit_(byteLimit) {}
    int next(const char* what) {
        if (at_ >= p_.size()) fail(std::string("parameters end before ") + what);
        return p_[at_++];
    }
    // Lets -1 through as the mark of a null block. The check against the remaining parameters
    // comes before the caller allocates: with 20 left and 7 per entry, a count of 2 passes and 3,
    // needing 21, is refused.
    int count(const char* what, int perEntry) {
        const int n = next(what);
        if (n < -1) fail(std::string("negative count of ") + what);
        if (n > 0 && static_cast<std::size_t>(n) * static_cast<std::size_t>(perEntry) > p_.size() - at_)
            fail(std::string("count of ") + what + " beyond the parameters");
        return n;
    }
    // Keeps one running total over all blocks and properties; 100 doubles add 800. Callers charge
    // a length before they allocate for it, so an oversized length fails here first.
    void addBytes(std::size_t n, std::size_t size) {
        bytes_ += n * size;
        if (bytes_ > static_cast<std::size_t>(INT_MAX)) fail("blocks larger than a transfer holds");
        if (bytes_ > byteLimit_) fail("blocks larger than the record holds");
    }
    // Returns null for -1, otherwise zero-filled rows of the lengths given, ready to be filled in
    // place.
    template <class T>
    std::shared_ptr<std::vector<std::vector<T>>> rows(const char* what) {
        const int n = count(what, 1);
        if (n < 0) return nullptr;
        auto out = std::make_shared<std::vector<std::vector<T>>>(static_cast<std::size_t>(n));
        for (auto& r : *out) {
            const int len = next(what);
            if (len < 0) fail(std::string("negative length in ") + what);
            addBytes(static_cast<std::size_t>(len), sizeof(T));
            r.resize(static_cast<std::size_t>(len));
        }
        return out;
    }
    // Uses next() instead of count() because the list's entries aren't among the parameters; only
    // the byte limit can bound this length.
    std::shared_ptr<std::vector<int>> list(const char* what) {
        const int n = next(what);
        if (n < -1) fail(std::string("negative length of ") + what);
        if (n < 0) return nullptr;
        addBytes(static_cast<std::size_t>(n), sizeof(int));
        return std::make_shared<std::vector<int>>(static_cast<std::size_t>(n));
    }
    std::size_t position() const { return at_; }
    // Being static, it also serves deserializeRaw, which has no reader of its own.
    [[noreturn]] static void fail(const std::string& detail) { QN_THROW("Invalid_render_data_record", detail); }

private:
    const qnvec::Vector<int>& p_;
    std::size_t at_ = 0;
    std::size_t bytes_ = 0;
    std::uint64_t byteLimit_;
};

// Widens out to the number of rows and merges into what it already holds, so calls for several
// groups accumulate. Row 0 with 1, NaN, 3 in one group and -2 in the next ends as -2 to 3. A row
// without any number keeps NaN for both bounds.
template <class Rows>
void boundsOf(const Rows& rows, std::vector<std::vector<double>>& out) {
    if (out.size() < rows.size()) out.resize(rows.size(), {std::numeric_limits<double>::quiet_NaN(),
                                                           std::numeric_limits<double>::quiet_NaN()});
    for (std::size_t r = 0; r < rows.size(); ++r)
        for (const double v : rows[r]) {
            if (std::isnan(v)) continue;
            auto& b = out[r];
            // Comparisons with NaN are false, so without the isnan test the first number would
            // never replace the initial NaN.
            if (std::isnan(b[0]) || v < b[0]) b[0] = v;
            if (std::isnan(b[1]) || v > b[1]) b[1] = v;
        }
}

}  // namespace

PostDataObject::PostDataObject() = default;

// The check matters because a cast can give a Type outside the range, and initFromParameters would
// refuse the record written from it.
PostDataObject::PostDataObject(Type type, const PostDataInfo& info, int flags) : type_(type), info_(info), flags_(flags) {
    checkType(type);
}

PostDataObject::~PostDataObject() = default;

// The record is the in-place form: the parameters, then every block's values.
void PostDataObject::serializeRaw(OSerialStream& os, qnbase::Prop&) const {
    qnvec::Vector<int> params;
    createParameters(params);
    os << params;
    const auto rows = [&os](const auto& block) {
        // Null blocks and empty rows write nothing; the parameters already tell the reader about
        // them.
        if (block)
            for (const auto& r : *block)
                if (!r.empty()) os.write(r.data(), r.size());
    };
    const auto list = [&os](const IntList& block) {
        if (block && !block->empty()) os.write(block->data(), block->size());
    };
    for (const Group& g : groups_) eachMember(g, rows, list);
    for (const auto& [k, v] : properties_) os << k << v;
}

void PostDataObject::deserializeRaw(ISerialStream& is) {
    qnvec::Vector<int> params;
    is >> params;
    // All reading goes into a separate object that is moved into this one after the last check, so
    // a failed read leaves this object unchanged.
    PostDataObject fresh;
    // In a binary record the blocks' values follow at their own sizes, so blocks larger than what
    // remains are refused before they are made.
    fresh.initFromParameters(params, is.remainingBound());
    const auto rows = [&is](const auto& block) {
        if (block)
            for (auto& r : *block) is.read(r.data(), static_cast<int>(r.size()));
    };
    const auto list = [&is](const IntList& block) {
        if (block) is.read(block->data(), static_cast<int>(block->size()));
    };
    for (const Group& g : fresh.groups_) eachMember(g, rows, list);
    for (auto& [k, v] : fresh.properties_) {
        // Reading a string can change its size, so the lengths announced by the parameters are
        // noted first.
        const std::size_t nk = k.size(), nv = v.size();
        is >> k >> v;
        if (k.size() != nk || v.size() != nv) ParamReader::fail("property lengths disagree with the parameters");
    }
    *this = std::move(fresh);
}

int PostDataObject::getDataCarrierType() const { return 5; }

// Opens a new group on every call, even when the last group has no vertices yet; blocks added
// afterwards join that group.
void PostDataObject::addVertices(const Vertices& block) { groups_.push_back(Group{block, {}, {}, {}, {}, {}, {}}); }

namespace {
// Fills the member in the last group, or in a new group if there is none or the member is already
// set. Vertices, data, data therefore gives two groups, the second with data only. Adding a null
// block leaves the member free for the next call.
template <class Block, class Groups>
void setLast(Groups& groups, Block PostDataObject::Group::*field, const Block& block) {
    if (groups.empty() || groups.back().*field) groups.emplace_back();
    groups.back().*field = block;
}
}  // namespace

void PostDataObject::addElementIndices(const ElementIndices& block) { setLast(groups_, &Group::elementIndices, block); }
void PostDataObject::addData(const Data& block) { setLast(groups_, &Group::data, block); }
void PostDataObject::addBoundaryIndices(const ElementIndices& block) {
    setLast(groups_, &Group::boundaryIndices, block);
}
void PostDataObject::addVertexElems(const IntList& block) { setLast(groups_, &Group::vertexElems, block); }

// Opens a new group if either member is taken, so normals and their indices stay together in one
// group.
void PostDataObject::addNormals(const Normals& normals, const IntList& indices) {
    if (groups_.empty() || groups_.back().normals || groups_.back().normalIndices) groups_.emplace_back();
    groups_.back().normals = normals;
    groups_.back().normalIndices = indices;
}

// Type, layout and flags stay as they were.
void PostDataObject::clear() {
    groups_.clear();
    properties_.clear();
    objectId_ = 0;
}

// The returned reference holds only until groups_ is changed, for example by an add method that
// opens a group.
const PostDataObject::Group& PostDataObject::group(int g) const {
    if (g < 0 || g >= getGroups()) QN_THROW("Invalid_data_carrier_index", "group", g);
    return groups_[static_cast<std::size_t>(g)];
}

// This getter and those for the other blocks return an empty container for a null block, so a
// caller can't tell missing from empty.
const std::vector<std::vector<double>>& PostDataObject::getVertices(int g) const { return orEmpty(group(g).vertices); }
const std::vector<std::vector<int>>& PostDataObject::getElementIndices(int g) const {
    return orEmpty(group(g).elementIndices);
}
const std::vector<std::vector<int>>& PostDataObject::getBoundaryIndices(int g) const {
    return orEmpty(group(g).boundaryIndices);
}
const std::vector<int>& PostDataObject::getVertexElems(int g) const { return orEmpty(group(g).vertexElems); }
const std::vector<std::vector<float>>& PostDataObject::getNormals(int g) const { return orEmpty(group(g).normals); }
const std::vector<int>& PostDataObject::getNormalIndices(int g) const { return orEmpty(group(g).normalIndices); }

// Tests the pointer, so a normals block without rows counts too.
bool PostDataObject::hasNormals() const {
    for (const Group& g : groups_)
        if (g.normals) return true;
    return false;
}

// The layout is common to all groups while each group has its own rows, hence two checks: a type
// laid out at row 2 throws for a group with only two rows, or with no data at all.
const std::vector<double>& PostDataObject::getData(int g, PostDataInfo::DataType type) const {
    const Group& grp = group(g);
    const int row = info_.getIndex(type);
    if (row < 0) QN_THROW("Invalid_data_carrier_index", "data type", static_cast<int>(type));
    const auto& data = orEmpty(grp.data);
    if (static_cast<std::size_t>(row) >= data.size()) QN_THROW("Invalid_data_carrier_index", "data row", row);
    return data[static_cast<std::size_t>(row)];
}

// Skips NaN, so NaN, 4, 1 gives 1. The result is NaN when the row is empty or holds no number.
double PostDataObject::getDataMin(int g, PostDataInfo::DataType type) const {
    double m = std::numeric_limits<double>::quiet_NaN();
    for (const double v : getData(g, type))
        if (!std::isnan(v) && (std::isnan(m) || v < m)) m = v;
    return m;
}

double PostDataObject::getDataMax(int g, PostDataInfo::DataType type) const {
    double m = std::numeric_limits<double>::quiet_NaN();
    for (const double v : getData(g, type))
        if (!std::isnan(v) && (std::isnan(m) || v > m)) m = v;
    return m;
}

// The result has as many entries as the largest vertex row count among the groups, and none when
// no group has vertices.
std::vector<std::vector<double>> PostDataObject::getBounds() const {
    std::vector<std::vector<double>> out;
    for (const Group& g : groups_)
        if (g.vertices) boundsOf(*g.vertices, out);
    return out;
}

// A name that isn't found gives the same empty string as a property set to empty.
std::string PostDataObject::getProperty(std::string name) const {
    for (const auto& [k, v] : properties_)
        if (k == name) return v;
    return {};
}

// Replaces the value in place, so the pair keeps its position and this method adds no second pair
// of the same name.
void PostDataObject::setProperty(std::string name, std::string value) {
    for (auto& [k, v] : properties_)
        if (k == name) {
            v = std::move(value);
            return;
        }
    properties_.emplace_back(std::move(name), std::move(value));
}

// Appends without clearing, so pass an empty list: initFromParameters starts at the first entry
// and refuses leftovers. A group with only two vertex rows of 3 values adds 2, 3, 3 and then -1
// six times.
void PostDataObject::createParameters(qnvec::Vector<int>& params) const {
    params.push_back(c_inPlaceVersion);
    params.push_back(static_cast<int>(type_));
    params.push_back(flags_);
    params.push_back(objectId_);
    for (int t = 0; t < PostDataInfo::c_numberOfDataTypes; ++t)
        params.push_back(info_.getIndex(static_cast<PostDataInfo::DataType>(t)));
    params.push_back(getGroups());
    const auto rows = [&params](const auto& block) { rowShape(block, params); };
    const auto list = [&params](const auto& block) { listShape(block, params); };
    for (const Group& g : groups_) eachMember(g, rows, list);
    getBlockSerializationParameters(properties_, params);
}

// Adds blocks in the order of createParameters. On a receiving object call initFromParameters
// first, since the blocks must exist at their final sizes before their addresses are handed out.
void PostDataObject::createBlocks(InPlaceSerDataHolder& holder) {
    const auto rows = [&holder](const auto& block) { rowBlocks(block, holder); };
    const auto list = [&holder](const auto& block) { listBlock(block, holder); };
    for (const Group& g : groups_) eachMember(g, rows, list);
    getBlockSerialization(properties_, holder);
}

// Parameters alone don't tell how much data follows, so the remainder is passed as unknown; the
// INT_MAX limit in addBytes still applies.
void PostDataObject::initFromParameters(const qnvec::Vector<int>& params) {
    initFromParameters(params, ISerialStream::c_unknownRemaining);
}

// Parses into locals and assigns the members only after the last check, so bad parameters leave
// the object unchanged.
void PostDataObject::initFromParameters(const qnvec::Vector<int>& params, std::uint64_t blockBytes) {
    ParamReader in(params, blockBytes);
    if (const int version = in.next("version"); version != c_inPlaceVersion)
        QN_THROW("Incompatible_native_file_version", "version", version);
    const int type = in.next("type");
    if (type < TYPE_FIRST || type > TYPE_LAST) ParamReader::fail("object type " + std::to_string(type));
    const int flags = in.next("flags");
    const int id = in.next("identifier");
    PostDataInfo info;
    for (int t = 0; t < PostDataInfo::c_numberOfDataTypes; ++t) {
        const int row = in.next("layout");
        if (row < -1) ParamReader::fail("layout row " + std::to_string(row));
        // setIndex refuses negative rows; a type with -1 simply keeps the initial value of
        // PostDataInfo.
        if (row >= 0) info.setIndex(static_cast<PostDataInfo::DataType>(t), row);
    }
    // Each group takes at least seven shape parameters.
    const int n = in.count("groups", 7);
    // count() can return -1, which is taken as no groups.
    std::vector<Group> groups(static_cast<std::size_t>(std::max(n, 0)));
    for (Group& g : groups) {
        g.vertices = in.rows<double>("vertices");
        g.elementIndices = in.rows<int>("element indices");
        g.data = in.rows<double>("data");
        g.boundaryIndices = in.rows<int>("boundary indices");
        g.vertexElems = in.list("vertex elements");
        g.normals = in.rows<float>("normals");
        g.normalIndices = in.list("normal indices");
    }
    // The properties: a count, then two lengths per pair.
    const std::size_t propertiesAt = in.position();
    const int pairs = in.count("properties", 2);
    // This pass only checks the lengths and charges their bytes. The strings are made afterwards
    // by initDataFromParameters, which starts again at the property count.
    for (int k = 0; k < 2 * pairs; ++k) {
        const int len = in.next("property");
        if (len < 0) ParamReader::fail("negative property length");
        in.addBytes(static_cast<std::size_t>(len), 1);
    }
    // The -1 that count() accepts means a null block, and the property list has no such state.
    if (pairs < 0) ParamReader::fail("negative count of properties");
    if (in.position() != params.size()) ParamReader::fail("parameters left over");
    qnbase::StringPairVector properties;
    int at = static_cast<int>(propertiesAt);
    initDataFromParameters(properties, params, at);

    type_ = static_cast<Type>(type);
    info_ = info;
    flags_ = flags;
    objectId_ = id;
    groups_ = std::move(groups);
    properties_ = std::move(properties);
}

}  // namespace qndatacarrier

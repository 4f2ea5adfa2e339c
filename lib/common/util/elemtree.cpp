// ElemTree and its record, list and string nodes: access, conversion and the XML form.
#include "elemtree.h"

#include <ostream>
#include <sstream>

#include "exception.h"
#include "qnnan.h"
#include "stringutil.h"
#include "xmlparser.h"

ElemTree::~ElemTree() = default;

// A fresh node replaces the old one instead of changing it, so another ElemTree that shares the
// former node keeps its content.
ElemTree& ElemTree::operator=(const std::string& text) {
    node_ = std::make_shared<ElemTreeString>(text);
    return *this;
}

ElemTree& ElemTree::operator=(int value) {
    return *this = qnutil::toString(value);
}

// NaN and the infinities get fixed spellings, and finite values go through toString. Each path
// ends in the string assignment.
ElemTree& ElemTree::operator=(double value) {
    if (qnIsNaN(value)) return *this = std::string("NaN");
    if (qnIsInf(value)) return *this = std::string(value < 0 ? "-Inf" : "Inf");
    return *this = qnutil::toString(value);
}

// An empty tree turns into a record on its first use by name, so even a lookup changes it. A tree
// that already holds a list or a string throws instead.
ElemTree& ElemTree::operator[](const std::string& name) {
    if (!node_) node_ = std::make_shared<ElemTreeRecord>();
    return node_->getField(name);
}

// An empty tree turns into a list here, so the first access decides which kind of node the tree
// holds.
ElemTree& ElemTree::operator[](int index) {
    if (!node_) node_ = std::make_shared<ElemTreeList>();
    return node_->getElement(index);
}

// Without a node there is nothing to dispatch to, so the check throws the same key that
// ElemTreeBase uses for a node kind lacking this conversion.
int ElemTree::castToInt() const {
    if (!node_) QN_THROW("Cannot_convert_to_int");
    return node_->castToInt();
}

double ElemTree::castToDouble() const {
    if (!node_) QN_THROW("Cannot_convert_to_double");
    return node_->castToDouble();
}

std::string ElemTree::castToString() const {
    if (!node_) QN_THROW("Cannot_convert_to_string");
    return node_->castToString();
}

bool ElemTree::isEmpty() const {
    return !node_ || node_->isEmpty();
}

bool ElemTree::isRecord() const {
    return node_ && node_->isRecord();
}

bool ElemTree::isList() const {
    return node_ && node_->isList();
}

bool ElemTree::isString() const {
    return node_ && node_->isString();
}

int ElemTree::size() const {
    if (!node_) QN_THROW("Size_is_only_defined_for_list_nodes");
    return node_->size();
}

ElemTreeFieldIterator ElemTree::fieldBegin() const {
    if (!node_) QN_THROW("Only_record_fields_may_be_referenced_by_name");
    return node_->fieldBegin();
}

ElemTreeFieldIterator ElemTree::fieldEnd() const {
    if (!node_) QN_THROW("Only_record_fields_may_be_referenced_by_name");
    return node_->fieldEnd();
}

// Copies the whole subtree through the clone methods of the nodes, so later changes to either tree
// do not reach the other.
ElemTree ElemTree::clone() const {
    return node_ ? ElemTree(node_->clone()) : ElemTree();
}

// The existing node is moved into a one-element list, not cloned. An empty tree therefore becomes
// a list with one empty element, not a list of size zero.
ElemTree& ElemTree::toList() {
    if (node_ && node_->isList()) return *this;
    auto list = std::make_shared<ElemTreeList>();
    list->elements_.push_back(ElemTree(std::move(node_)));
    node_ = std::move(list);
    return *this;
}

// Nested calls pass false, so the XML declaration appears once, at the top. An empty tree is
// written as an empty record and is read back as a record node.
void ElemTree::serialize(std::ostream& os, bool header) const {
    if (header) os << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    if (node_)
        node_->serialize(os);
    else
        os << "<rec>\n</rec>\n";
}

// The tag selects the node kind, and the new node then reads its own children, which come back to
// this method when nested. An unknown tag throws before node_ is replaced; an exception deeper
// down leaves the partly read node in place.
void ElemTree::deserialize(const XMLElement& element) {
    const std::string tag = element.getTag();
    if (tag == "rec")
        node_ = std::make_shared<ElemTreeRecord>();
    else if (tag == "arr")
        node_ = std::make_shared<ElemTreeList>();
    else if (tag == "str")
        node_ = std::make_shared<ElemTreeString>();
    else
        QN_THROW("ElemTree_parse_error", "Tag", tag);
    node_->deserialize(element);
}

void ElemTree::deserializeXML(const std::string& text) {
    std::istringstream in(text);
    XMLParser parser(in);
    const XMLTree tree = parser.parse();
    deserialize(tree.getRoot());
}

// Positions are compared only when both iterators are valid. Two invalid ones are equal whatever
// their positions.
bool ElemTreeFieldIterator::equals(const ElemTreeFieldIterator& other) const {
    if (valid_ != other.valid_) return false;
    return !valid_ || position_ == other.position_;
}

ElemTreeFieldIterator& ElemTreeFieldIterator::operator++() {
    ++position_;
    return *this;
}

ElemTreeFieldIterator ElemTreeFieldIterator::operator++(int) {
    ElemTreeFieldIterator former = *this;
    ++position_;
    return former;
}

bool operator==(const ElemTreeFieldIterator& a, const ElemTreeFieldIterator& b) {
    return a.equals(b);
}

bool operator!=(const ElemTreeFieldIterator& a, const ElemTreeFieldIterator& b) {
    return !a.equals(b);
}

ElemTreeBase::~ElemTreeBase() = default;

// The base versions refuse the operation, and a node kind overrides those it supports:
// ElemTreeRecord answers getField, while getElement on a record still throws.
ElemTree& ElemTreeBase::getField(const std::string&) {
    QN_THROW("Only_record_fields_may_be_referenced_by_name");
}

ElemTree& ElemTreeBase::getElement(int) {
    QN_THROW("Only_list_elements_may_be_referenced_by_index");
}

ElemTreeFieldIterator ElemTreeBase::fieldBegin() const {
    QN_THROW("Only_record_fields_may_be_referenced_by_name");
}

ElemTreeFieldIterator ElemTreeBase::fieldEnd() const {
    QN_THROW("Only_record_fields_may_be_referenced_by_name");
}

int ElemTreeBase::castToInt() const {
    QN_THROW("Cannot_convert_to_int");
}

double ElemTreeBase::castToDouble() const {
    QN_THROW("Cannot_convert_to_double");
}

std::string ElemTreeBase::castToString() const {
    QN_THROW("Cannot_convert_to_string");
}

int ElemTreeBase::size() const {
    QN_THROW("Size_is_only_defined_for_list_nodes");
}

std::shared_ptr<ElemTreeBase> ElemTreeRecord::clone() const {
    auto copy = std::make_shared<ElemTreeRecord>();
    for (const auto& [name, tree] : fields_) copy->fields_.emplace(name, tree.clone());
    return copy;
}

// An unknown name inserts an empty tree and returns it, which lets tree["a"]["b"] = 1 build both
// levels.
ElemTree& ElemTreeRecord::getField(const std::string& name) {
    return fields_[name];
}

ElemTreeFieldIterator ElemTreeRecord::fieldBegin() const {
    return ElemTreeFieldIterator(fields_.begin());
}

ElemTreeFieldIterator ElemTreeRecord::fieldEnd() const {
    return ElemTreeFieldIterator(fields_.end());
}

void ElemTreeRecord::serialize(std::ostream& os) const {
    os << "<rec>\n";
    for (const auto& [name, tree] : fields_) {
        // The name goes out as a string element directly before its value, the pairing that
        // deserialize relies on.
        os << "<str>" << qnutil::xmlEscape(name) << "</str>\n";
        tree.serialize(os, false);
    }
    os << "</rec>\n";
}

// Children are taken in pairs, name then value, so four children make two fields and an odd count
// is refused. For a repeated name the later value replaces the earlier one.
void ElemTreeRecord::deserialize(const XMLElement& element) {
    const int n = element.getNChildren();
    if (n % 2 != 0) QN_THROW("ElemTree_parse_error");
    for (int k = 0; k < n; k += 2) fields_[element.getChild(k).getValue()].deserialize(element.getChild(k + 1));
}

std::shared_ptr<ElemTreeBase> ElemTreeList::clone() const {
    auto copy = std::make_shared<ElemTreeList>();
    copy->elements_.reserve(elements_.size());
    for (const ElemTree& tree : elements_) copy->elements_.push_back(tree.clone());
    return copy;
}

// An index past the end grows the list: index 2 on an empty list makes three elements, the first
// two empty. Growing may move the elements, so a reference from an earlier call must not be kept
// across it.
ElemTree& ElemTreeList::getElement(int index) {
    if (index < 0) QN_THROW("Negative_list_element_index");
    if (static_cast<std::size_t>(index) >= elements_.size()) elements_.resize(static_cast<std::size_t>(index) + 1);
    return elements_[index];
}

void ElemTreeList::serialize(std::ostream& os) const {
    os << "<arr>\n";
    for (const ElemTree& tree : elements_) tree.serialize(os, false);
    os << "</arr>\n";
}

void ElemTreeList::deserialize(const XMLElement& element) {
    const int n = element.getNChildren();
    elements_.clear();
    // The list gets its full size before the loop, so no element moves while its subtree is being
    // read.
    elements_.resize(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) elements_[i].deserialize(element.getChild(i));
}

std::shared_ptr<ElemTreeBase> ElemTreeString::clone() const {
    return std::make_shared<ElemTreeString>(text_);
}

int ElemTreeString::castToInt() const {
    return qnutil::parseInt(text_);
}

double ElemTreeString::castToDouble() const {
    return qnutil::parseDouble(text_);
}

void ElemTreeString::serialize(std::ostream& os) const {
    os << "<str>" << qnutil::xmlEscape(text_) << "</str>\n";
}

void ElemTreeString::deserialize(const XMLElement& element) {
    text_ = element.getValue();
}

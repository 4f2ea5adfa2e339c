// ElemTree, a dynamic tree of records, lists and strings with its XML form, its node classes
// and the iterator over a record's field names.
#pragma once

#include <iosfwd>
#include <map>
#include <memory>
#include <string>

#include "qnvecalloc.h"
#include "tvutil_export.h"

class XMLElement;
class ElemTreeBase;
class ElemTreeFieldIterator;

// A handle on one shared node: empty (no node), a record of named fields, a list of
// elements or a string; numbers are kept as their text. Copies share the node, so a field
// set or a list grown through one copy is seen through all; clone gives an independent deep
// copy. Assigning a string or number replaces only this handle's node.
//
// Errors are qnbase::Exception: "Only_record_fields_may_be_referenced_by_name",
// "Only_list_elements_may_be_referenced_by_index", "Negative_list_element_index",
// "Cannot_convert_to_int", "Cannot_convert_to_double", "Cannot_convert_to_string",
// "Size_is_only_defined_for_list_nodes" and "ElemTree_parse_error" (with "Tag" for an
// unknown element name, without parameters for a record of an odd number of children).
// A node shared by several handles must not be changed on one thread while another uses it.
class TVUTIL_API ElemTree {
public:
    ElemTree() = default;
    ElemTree(const ElemTree& other) = default;
    ElemTree(ElemTree&& other) noexcept = default;
    ElemTree& operator=(const ElemTree& other) = default;
    ElemTree& operator=(ElemTree&& other) noexcept = default;
    ~ElemTree();

    ElemTree& operator=(const std::string& text);
    // The decimal text of value.
    ElemTree& operator=(int value);
    // "NaN", "Inf", "-Inf", else the value with 17 significant digits.
    ElemTree& operator=(double value);

    // The field of that name, added as an empty tree when missing; an empty tree first
    // becomes an empty record. The reference lives as long as the node.
    ElemTree& operator[](const std::string& name);
    // The element at index; a list grows with empty trees to index + 1; an empty tree first
    // becomes an empty list. The reference lives until the list next grows.
    ElemTree& operator[](int index);

    int castToInt() const;
    double castToDouble() const;
    std::string castToString() const;

    bool isEmpty() const;
    bool isRecord() const;
    bool isList() const;
    bool isString() const;
    // Number of elements of a list.
    int size() const;

    // Field names of a record in byte-wise order.
    ElemTreeFieldIterator fieldBegin() const;
    ElemTreeFieldIterator fieldEnd() const;

    // A handle on a deep copy; the empty tree clones to the empty tree.
    ElemTree clone() const;
    // Makes anything but a list a one-element list whose element shares the former node.
    ElemTree& toList();

    // Writes the XML form: "rec" with alternating "str" names and values, "arr", "str";
    // the empty tree as an empty "rec". With header, the declaration line comes first.
    void serialize(std::ostream& os, bool header) const;
    // Replaces this handle's node by the tree that element describes (attributes ignored).
    // On failure the handle keeps the partly filled new node.
    void deserialize(const XMLElement& element);
    // Parses text with XMLParser and deserializes its root; the reader's errors pass through.
    void deserializeXML(const std::string& text);

private:
    explicit ElemTree(std::shared_ptr<ElemTreeBase> node) : node_(std::move(node)) {}

    std::shared_ptr<ElemTreeBase> node_;
};

using ElemTreeMap = std::map<std::string, ElemTree>;

// A position in a record's field names; default-constructed it is the null position.
class TVUTIL_API ElemTreeFieldIterator {
public:
    ElemTreeFieldIterator() = default;
    explicit ElemTreeFieldIterator(ElemTreeMap::const_iterator position) : position_(position), valid_(true) {}

    bool equals(const ElemTreeFieldIterator& other) const;
    std::string operator*() const { return position_->first; }
    const std::string* operator->() const { return &position_->first; }
    ElemTreeFieldIterator& operator++();
    ElemTreeFieldIterator operator++(int);

private:
    ElemTreeMap::const_iterator position_{};
    bool valid_ = false;
};

TVUTIL_API bool operator==(const ElemTreeFieldIterator& a, const ElemTreeFieldIterator& b);
TVUTIL_API bool operator!=(const ElemTreeFieldIterator& a, const ElemTreeFieldIterator& b);

// A node of an element tree. Operations a kind does not support throw the keys of ElemTree.
class TVUTIL_API ElemTreeBase {
public:
    virtual ~ElemTreeBase();
    virtual std::shared_ptr<ElemTreeBase> clone() const = 0;
    virtual ElemTree& getField(const std::string& name);
    virtual ElemTree& getElement(int index);
    virtual ElemTreeFieldIterator fieldBegin() const;
    virtual ElemTreeFieldIterator fieldEnd() const;
    virtual int castToInt() const;
    virtual double castToDouble() const;
    virtual std::string castToString() const;
    virtual bool isEmpty() const = 0;
    virtual bool isRecord() const { return false; }
    virtual bool isList() const { return false; }
    virtual bool isString() const { return false; }
    virtual int size() const;
    virtual void serialize(std::ostream& os) const = 0;
    virtual void deserialize(const XMLElement& element) = 0;
};

// Named fields in byte-wise order of their names.
class TVUTIL_API ElemTreeRecord : public ElemTreeBase {
public:
    std::shared_ptr<ElemTreeBase> clone() const override;
    ElemTree& getField(const std::string& name) override;
    ElemTreeFieldIterator fieldBegin() const override;
    ElemTreeFieldIterator fieldEnd() const override;
    bool isEmpty() const override { return fields_.empty(); }
    bool isRecord() const override { return true; }
    void serialize(std::ostream& os) const override;
    void deserialize(const XMLElement& element) override;

private:
    ElemTreeMap fields_;
};

// Indexed elements, which may be empty trees.
class TVUTIL_API ElemTreeList : public ElemTreeBase {
public:
    std::shared_ptr<ElemTreeBase> clone() const override;
    ElemTree& getElement(int index) override;
    bool isEmpty() const override { return elements_.empty(); }
    bool isList() const override { return true; }
    int size() const override { return static_cast<int>(elements_.size()); }
    void serialize(std::ostream& os) const override;
    void deserialize(const XMLElement& element) override;

private:
    friend class ElemTree;
    qnvec::Vector<ElemTree> elements_;
};

// One 8-bit string.
class TVUTIL_API ElemTreeString : public ElemTreeBase {
public:
    ElemTreeString() = default;
    explicit ElemTreeString(std::string text) : text_(std::move(text)) {}
    std::shared_ptr<ElemTreeBase> clone() const override;
    int castToInt() const override;
    double castToDouble() const override;
    std::string castToString() const override { return text_; }
    bool isEmpty() const override { return text_.empty(); }
    bool isString() const override { return true; }
    void serialize(std::ostream& os) const override;
    void deserialize(const XMLElement& element) override;

private:
    std::string text_;
};

// Structured error records: their building, their translation into exception messages
// with folded location parameters, and the tables of error and parameter identifiers.
#include "errinfo.h"

#include "stringutil.h"

// StringCast is the slot behind info[name] = value. Its assignments turn each accepted type into
// text, and the lookups and list splitting further down work on that text alone.
StringCast& StringCast::operator=(const std::string& text) {
    text_ = text;
    return *this;
}

// A null pointer is stored as empty text, because a std::string cannot be assigned from null.
StringCast& StringCast::operator=(const char* text) {
    text_ = text != nullptr ? text : "";
    return *this;
}

StringCast& StringCast::operator=(double value) {
    text_ = qnutil::toString(value);
    return *this;
}

// The digits matter: addLineInfoParams and addProductParams compare the "meshint" value with "1",
// so a flag assigned as true is recognised there.
StringCast& StringCast::operator=(bool value) {
    text_ = value ? "1" : "0";
    return *this;
}

// The source is cleared explicitly, because the standard promises only a valid state for a
// moved-from container. After the move, isEmpty() on the source is true.
ErrInfo::ErrInfo(ErrInfo&& other) noexcept : entries_(std::move(other.entries_)) {
    other.entries_.clear();
}

ErrInfo& ErrInfo::operator=(ErrInfo&& other) noexcept {
    // Without this test a self-assignment would reach the clear() below and lose the object's own
    // entries.
    if (this != &other) {
        entries_ = std::move(other.entries_);
        other.entries_.clear();
    }
    return *this;
}

// Opens a new entry at the back. Every later use of operator[] writes to it until the next
// newLine, so the position must be recorded before the message and its parameters. Entries run
// from oldest to newest, and the translating methods read them from the back.
void ErrInfo::newLine(const std::string& file, const int& line) {
    ErrPosInfo entry;
    entry.file = file;
    entry.line = line;
    entries_.push_back(std::move(entry));
}

// Returns the slot that the caller assigns to, as in info["message"] = "undefvar" followed by
// info["var"] = "u". The message must be an identifier from messages(), but that is checked only
// on translation, whereas a parameter name is checked here against tags(). The returned reference
// should be used at once, since a further parameter may move the stored ones.
StringCast& ErrInfo::operator[](const std::string& name) {
    // With no entry open, one is made with the position of this line, so back() has something to
    // refer to.
    if (entries_.empty()) newLine(QN_SRC, __LINE__);
    ErrPosInfo& entry = entries_.back();
    if (name == "message") {
        // Message and details can be filled once per entry. A second request, when the text is no
        // longer empty, drops out of the chain to the throw at the end. Parameters have no such
        // limit: the same name may be appended repeatedly.
        if (entry.message.empty()) return entry.message;
    } else if (name == "details") {
        if (entry.details.empty()) return entry.details;
    } else if (tags().count(name) != 0) {
        entry.params.emplace_back(name, StringCast());
        return entry.params.back().second;
    }
    // Thrown with the position stored in the entry, not the position of this line, so the report
    // points to where the record was opened.
    throw qnbase::Exception(entry.file, entry.line, "Internal_error_in_error_handling");
}

int ErrInfo::getNMessages() const {
    return static_cast<int>(entries_.size());
}

// Index 0 is the oldest entry. The result is the short identifier as it was assigned, not the
// translated key that makeException puts into the exception.
const std::string& ErrInfo::getMessage(int i) const {
    if (i < 0 || i >= getNMessages()) QN_THROW("Internal_error_in_error_handling");
    return entries_[static_cast<std::size_t>(i)].message;
}

bool ErrInfo::isEmpty() const {
    return entries_.empty();
}

// One fatal entry is enough: a record with "vareval" and "circvar" is fatal because the row of
// "circvar" carries true. Identifiers without a row are passed over here, while makeException and
// addException treat them as an internal error.
bool ErrInfo::isFatal() const {
    for (const auto& entry : entries_) {
        auto row = messages().find(entry.message);
        if (row != messages().end() && row->second.first) return true;
    }
    return false;
}

namespace {

// Key, "$", every name "$" value "$", then the details: equal texts give equal messages.
std::string signatureOf(const std::string& key, const qnbase::ParamList& params, const std::string& details) {
    // With key K, one parameter Variable = u and no details the text is "K$Variable$u$". File and
    // line are left out, so the same message raised at two places still counts as equal.
    std::string s = key + "$";
    for (const auto& [name, value] : params) s += name + "$" + value + "$";
    return s + details;
}

void addMessage(qnbase::Exception& e, const ErrPosInfo& entry, const std::string& key,
                const qnbase::ParamList& params) {
    // Empty details are left out of the call, so the exception is not handed an empty detail text.
    if (entry.details.empty())
        e.add(entry.file, entry.line, key, params);
    else
        e.add(entry.file, entry.line, key, params, entry.details);
}

// Keeps the first ten items and marks the cut with a last item " ...".
void cutToTen(qnvec::Vector<std::string>& items) {
    // Ten items stay as they are, while twelve become eleven: the first ten and the mark. Both
    // callers cut before they ask plural(), and a shortened list still has enough items to count
    // as plural.
    if (items.size() > 10) {
        items.resize(10);
        items.emplace_back(" ...");
    }
}

}  // namespace

// Appends the translated parameters of the entry to params and returns the final message key. The
// caller must pass an empty list, because nothing is cleared here and the search for the custom
// text looks through the whole list.
std::string ErrInfo::keyOf(const ErrPosInfo& entry, const std::string& tableKey, qnbase::ParamList& params) const {
    addLineInfoParams(params, entry);
    std::string key = tableKey;
    if (key == ERRINFO_USE_CUSTOM_ERROR_MESSAGE) {
        for (auto it = params.begin(); it != params.end(); ++it) {
            // The custom text arrives as an ordinary parameter, since tags() maps "customerr" to
            // this name. It becomes the key and is removed from the list, so that it does not show
            // up a second time as a parameter. The erase invalidates the iterator, hence the
            // immediate break.
            if (it->first == ERRINFO_CUSTOM_ERROR_MESSAGE) {
                key = it->second;
                params.erase(it);
                break;
            }
        }
        // The key is still the placeholder, so the entry asked for a custom message without
        // supplying its text.
        if (key == ERRINFO_USE_CUSTOM_ERROR_MESSAGE) QN_THROW("Tavrel_assertion_failure");
    }
    return key;
}

// Builds the exception from the newest entry and then adds the older ones, going back in time.
// Each entry is looked up in messages(), translated by keyOf and added unless it repeats its newer
// neighbour. The complete record travels along as the cause, including the entries that were
// folded away. An empty record throws.
WrapperExc ErrInfo::makeException() const {
    if (entries_.empty()) QN_THROW("Internal_error_in_error_handling", "No_error_message");
    // An identifier without a row gives an internal error that names it. This exception is
    // returned, not thrown, and it replaces whatever had been built up to then; the record is
    // still attached as its cause.
    auto unknown = [this](const ErrPosInfo& entry) {
        return WrapperExc(entry.file, entry.line, "Internal_error_in_error_handling", "Message", entry.message, *this);
    };
    const ErrPosInfo& last = entries_.back();
    auto row = messages().find(last.message);
    if (row == messages().end()) return unknown(last);
    qnbase::ParamList params;
    std::string key = keyOf(last, row->second.second, params);
    WrapperExc result = last.details.empty()
                            ? WrapperExc(last.file, last.line, key, params, *this)
                            : WrapperExc(last.file, last.line, key, params, last.details, *this);
    std::string previous = signatureOf(key, params, last.details);
    // The decrement happens inside the test, so the loop starts one before the newest entry and
    // ends after index 0: three entries visit 1 and 0, and a single entry visits nothing.
    for (std::size_t i = entries_.size() - 1; i-- > 0;) {
        const ErrPosInfo& entry = entries_[i];
        row = messages().find(entry.message);
        if (row == messages().end()) return unknown(entry);
        // keyOf only appends, so without this the parameters of the newer entry would leak into
        // the older one.
        params.clear();
        key = keyOf(entry, row->second.second, params);
        std::string signature = signatureOf(key, params, entry.details);
        // Only direct neighbours are folded. The sequence A, A, B, A comes out as A, B, A, because
        // the comparison is with the entry handled just before and not with all earlier ones.
        if (signature != previous) addMessage(result, entry, key, params);
        previous = std::move(signature);
    }
    return result;
}

// Adds the entries to an existing exception, newest first. Unlike makeException it does not fold
// repeated messages and does not attach the record as a cause.
void ErrInfo::addException(qnbase::Exception& e) const {
    for (std::size_t i = entries_.size(); i-- > 0;) {
        const ErrPosInfo& entry = entries_[i];
        auto row = messages().find(entry.message);
        // An unknown identifier throws from here, and the entries handled before it have by then
        // been added to e.
        if (row == messages().end()) QN_THROW("Internal_error_in_error_handling", "Unknown_error_message");
        qnbase::ParamList params;
        std::string key = keyOf(entry, row->second.second, params);
        addMessage(e, entry, key, params);
    }
}

// Works in two passes over the parameters. The first collects the location values, which may have
// been assigned in any order; the second writes the output in the original order and uses the
// collected values to merge dimension and entity numbers into one readable parameter. For sdim 3,
// edim 2, geom 1 and doms "{4, 7}" the output is Geometry = 1 and Boundaries = "4, 7".
void ErrInfo::addLineInfoParams(qnbase::ParamList& out, const ErrPosInfo& entry) const {
    std::string S, E, D, G, M;
    bool G0 = false;
    bool P = false;
    for (const auto& [id, cast] : entry.params) {
        const std::string& value = cast;
        // If an identifier occurs more than once, the last value counts. For the two dimensions
        // and the geometry an empty value does not overwrite an earlier one.
        if (id == "sdim" && !value.empty()) S = value;
        if (id == "edim" && !value.empty()) E = value;
        if (id == "doms") D = value;
        if (id == "geom" && !value.empty()) {
            G = value;
            G0 = value.front() == '0';
        }
        if (id == "prod") P = true;
        if (id == "meshint") M = value;
    }
    // Merging needs all four values. If one is absent, the remaining parameters are written under
    // their plain names from tags(), for example "Dimension" and "Domain_group".
    const bool complete = !S.empty() && !E.empty() && !D.empty() && !G.empty();

    for (const auto& [id, cast] : entry.params) {
        const std::string& value = cast;
        // This flag only steers the choice of the entity name and has no name of its own in
        // tags(), so it is never written.
        if (id == "meshint") continue;
        // The product case has to come before the rules for a single geometry. Its values are
        // lists with one item per geometry, and the rules below look only at the first character.
        if (P && complete) {
            if (id == "sdim" || id == "edim" || id == "geom" || id == "doms") continue;
            // The one "prod" parameter stands for the whole location; the four values skipped
            // above are written from inside this call.
            if (id == "prod") {
                addProductParams(out, value, G, S, E, D, M);
                continue;
            }
        }
        // The space dimension has an empty name in tags(), so it must not reach the plain output
        // at the end. The entity dimension is dropped only when the merged name expresses it.
        if (id == "sdim") continue;
        if (complete && id == "edim") continue;
        // A geometry value that starts with '0' is reported as global scope, without dimension or
        // entity numbers. This test precedes the merging below, so such an entry gets no entity
        // name even when all four values are present.
        if (G0) {
            if (id == "edim" || id == "doms") continue;
            if (id == "geom") {
                out.emplace_back("Global_scope", "");
                continue;
            }
        }
        // The character codes of the two dimensions are passed on as they are, because
        // getDomTypeName uses their difference. The list is cut before it is joined, which keeps a
        // message with hundreds of entities short.
        if (!P && complete && id == "doms") {
            auto items = splitValueList(D);
            cutToTen(items);
            out.emplace_back(getDomTypeName(S.front(), E.front(), plural(items), M == "1"), joinWith(items, ", "));
            continue;
        }
        auto tag = tags().find(id);
        if (tag == tags().end()) QN_THROW("Internal_error_in_error_handling", "Unknown_error_message");
        out.emplace_back(tag->second, value);
    }
}

// Writes one Geometry parameter and one entity parameter for each factor of a product geometry. G,
// S, E and M are flat lists and D holds one braced group per factor. With G "1, 2", S "3, 1", E
// "2, 1" and D "{{4, 7}, {2}}" the output is Geometry = 1, Boundaries = "4, 7", Geometry = 2,
// Domain = 2.
void ErrInfo::addProductParams(qnbase::ParamList& out, const std::string& value, const std::string& G,
                               const std::string& S, const std::string& E, const std::string& D,
                               const std::string& M) {
    if (value == "incomplete")
        out.emplace_back("Incomplete_product_geometry", "");
    else
        out.emplace_back(tags().at("prod"), value);
    auto geometries = splitValueList(G);
    auto spaceDims = splitValueList(S);
    auto entityDims = splitValueList(E);
    auto groups = splitGroupedList(D);
    auto interior = splitValueList(M);
    const std::size_t n = geometries.size();
    // The text can be nonempty and still hold no items: "{}" splits into an empty list.
    if (n == 0) return;
    // Items are matched by position, so lists of different length cannot be paired. The geometries
    // are then written together in one parameter and the entity numbers are left out. The interior
    // list is not part of this check.
    if (spaceDims.size() != n || entityDims.size() != n || groups.size() != n) {
        out.emplace_back(n == 1 ? "Geometry" : "Geometries", joinWith(geometries, ", "));
        return;
    }
    for (std::size_t j = 0; j < n; ++j) {
        out.emplace_back("Geometry", geometries[j]);
        // getDomTypeName takes single characters. A dimension written with any other length leaves
        // this factor with its geometry alone, and the loop goes on with the next.
        if (spaceDims[j].size() != 1 || entityDims[j].size() != 1) continue;
        auto& group = groups[j];
        cutToTen(group);
        // The interior list may be shorter than the others or empty; a position without an item
        // counts as not interior.
        bool inside = j < interior.size() && interior[j] == "1";
        out.emplace_back(getDomTypeName(spaceDims[j][0], entityDims[j][0], plural(group), inside),
                         joinWith(group, ", "));
    }
}

// Chooses the name from the difference between space and entity dimension, so digits as characters
// and plain numbers work alike, as long as both arguments use the same form: '3' - '2' and 3 - 2
// both give a boundary. A negative difference or one above 3 throws.
std::string ErrInfo::getDomTypeName(int sdim, int edim, bool plural, bool interior) {
    switch (sdim - edim) {
        case 0:
            // The interior flag has an effect only here, for entities of full dimension; the other
            // cases ignore it.
            if (interior) return plural ? "Interior_mesh_boundaries_in_domains" : "Interior_mesh_boundaries_in_domain";
            return plural ? "Domains" : "Domain";
        case 1:
            return plural ? "Boundaries" : "Boundary";
        case 2:
            // A difference of 2 is ambiguous: it means an edge in three dimensions but a point in
            // two. The space dimension is therefore tested in both forms, as a number and as a
            // digit character.
            if (sdim == 3 || sdim == '3') return plural ? "Edges" : "Edge";
            return plural ? "Points" : "Point";
        case 3:
            return plural ? "Points" : "Point";
        default:
            QN_THROW("Internal_error_in_error_handling", "Unknown_error_message");
    }
}

// Names the entity by its own dimension, not by the difference as getDomTypeName does. The
// arguments must be plain numbers, because a digit character such as '0' would not equal 0.
std::string ErrInfo::getDomTypeGeomName(int sdim, int edim, bool plural, bool lowerCaseFirst) {
    std::string name;
    // The order of the tests decides the overlaps. Dimension 0 is a vertex even in a space of
    // dimension 0, and a one-dimensional entity in one dimension is a domain, not an edge.
    if (edim == 0)
        name = plural ? "Vertices" : "Vertex";
    else if (edim == sdim)
        name = plural ? "Domains" : "Domain";
    else if (edim == 1)
        name = plural ? "Edges" : "Edge";
    else
        name = plural ? "Faces" : "Face";
    // In ASCII a lowercase letter lies 32 above its capital, so 'V' (86) becomes 'v' (118). This
    // works because each name above starts with a capital.
    if (lowerCaseFirst) name[0] = static_cast<char>(name[0] + 32);
    return name;
}

bool ErrInfo::plural(const qnvec::Vector<std::string>& items) {
    if (items.size() >= 2) return true;
    // A single item can still stand for several entities when it is a range such as "3-7". The
    // search starts at position 1, so the sign in "-1" is not taken for a range.
    return items.size() == 1 && items[0].find('-', 1) != std::string::npos;
}

// The first separator in the given order that occurs anywhere in the text is used for the whole
// text; it need not be the one that comes earliest in it. With ", " before ",", the text "1,2, 3"
// gives "1,2" and "3". Empty text gives no items, but empty pieces between two separators are
// kept.
qnvec::Vector<std::string> ErrInfo::splitAtFirstSeparator(const std::string& text,
                                                          const qnvec::Vector<std::string>& separators) {
    qnvec::Vector<std::string> items;
    std::string_view rest = text;
    // One enclosing pair of braces is removed, so "{4, 7}" and "4, 7" give the same items. The
    // view refers to the caller's text, and the pieces are copied into strings of their own.
    if (rest.size() > 1 && rest.front() == '{' && rest.back() == '}') rest = rest.substr(1, rest.size() - 2);
    if (rest.empty()) return items;
    for (const auto& separator : separators) {
        // An empty separator would match at the same position again and again, and the loop below
        // would not end.
        if (separator.empty() || rest.find(separator) == std::string_view::npos) continue;
        std::size_t start = 0;
        for (std::size_t at = rest.find(separator); at != std::string_view::npos;
             at = rest.find(separator, start)) {
            items.emplace_back(rest.substr(start, at - start));
            start = at + separator.size();
        }
        // The piece after the last separator has no separator behind it, so the loop does not
        // reach it.
        items.emplace_back(rest.substr(start));
        return items;
    }
    items.emplace_back(rest);
    return items;
}

qnvec::Vector<std::string> ErrInfo::splitValueList(const std::string& text) {
    // The order matters: with "," first, "1, 2" would leave a blank in front of the 2, and with "
    // " first the comma would stay on the 1.
    static const qnvec::Vector<std::string> separators = {", ", ",", " "};
    return splitAtFirstSeparator(text, separators);
}

// Splits a text such as "{{4, 7}, {2}}" into the groups [4, 7] and [2]. The separators include the
// closing and opening brace, so the commas inside a group are left for splitValueList.
qnvec::Vector<qnvec::Vector<std::string>> ErrInfo::splitGroupedList(const std::string& text) {
    static const qnvec::Vector<std::string> separators = {"}, {", "},{", "} {"};
    qnvec::Vector<qnvec::Vector<std::string>> groups;
    if (text.empty()) return groups;
    // Nonempty text must be enclosed in braces. The length test comes first, since a lone "{" or
    // "}" could not give up two characters below.
    if (text.size() < 2 || text.front() != '{' || text.back() != '}') QN_THROW("Tavrel_assertion_failure");
    std::string inner = text.substr(1, text.size() - 2);
    if (inner.empty()) return groups;
    // After the outer pair is gone, splitAtFirstSeparator strips the first opening and the last
    // closing brace, so the pieces here are "4, 7" and "2" without braces.
    for (const auto& piece : splitAtFirstSeparator(inner, separators)) groups.push_back(splitValueList(piece));
    return groups;
}

std::string ErrInfo::joinWith(const qnvec::Vector<std::string>& items, const std::string& separator) {
    std::string out;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0) out += separator;
        out += items[i];
    }
    return out;
}

// The table is built on the first call and shared from then on. The language makes the
// initialization of a local static run once even with several threads, and the returned reference
// stays valid while the program runs.
const ErrInfo::MessageTable& ErrInfo::messages() {
    static const MessageTable table = initMessages();
    return table;
}

const ErrInfo::TagTable& ErrInfo::tags() {
    static const TagTable table = initTags();
    return table;
}

// Maps each identifier to its fatal flag and its message key. The flag belongs to the identifier
// and not to the key: "opillcont" and "xdopillcont" share one key, but only the first is fatal. An
// identifier used as "message" needs a row here, or makeException reports an internal error. The
// "custom" row holds a placeholder that keyOf replaces with the text given as "customerr".
ErrInfo::MessageTable ErrInfo::initMessages() {
    return {
        {"vareval", {false, "Failed_to_evaluate_variable"}},
        {"vardiff", {true, "Failed_to_differentiate_variable"}},
        {"varjac", {false, "Failed_to_evaluate_jacobian_of_variable"}},
        {"varhess", {false, "Failed_to_evaluate_variable_hessian"}},
        {"opeval", {false, "Failed_to_evaluate_operator"}},
        {"opjac", {false, "Failed_to_evaluate_jacobian_of_operator"}},
        {"ophess", {false, "Failed_to_evaluate_operator_double_jacobian"}},
        {"opdiff", {true, "Failed_to_differentiate_operator"}},
        {"opdepends", {false, "Failed_to_evaluate_operator_dependencies"}},
        {"opjacdep", {false, "Failed_to_evaluate_operator_jacobian_dependencies"}},
        {"opnargs", {true, "Operator_called_with_wrong_number_of_arguments"}},
        {"opillarg", {true, "Illegal_operator_argument"}},
        {"opillcont", {true, "Illegal_operator_context"}},
        {"xdopillcont", {false, "Illegal_operator_context"}},
        {"undefbyop", {false, "Illegal_context_for_internal_variable_defined_by_operator"}},
        {"diffvareval", {false, "Failed_to_evaluate_symbolic_derivative_variable"}},
        {"varcmplx", {false, "Complex_basic_variable_in_real_expression"}},
        {"exprcmplx", {false, "Complex_number_encountered_in_real_expression"}},
        {"irradcmplx", {false, "Complex_number_found_in_irradiation_expression"}},
        {"extradsrc", {false, "Coordinates_of_external_radiation_source_must_be_real_constants"}},
        {"extradsrcinf", {false, "Direction_of_radiation_source_at_infinity_must_be_nonzero_vector"}},
        {"radsym", {false, "Radiation_symmetries_must_be_defined_by_constant_real_matrices"}},
        {"testeval", {true, "Cannot_evaluate_test_operator"}},
        {"unstreval", {false, "Unstructured_variable_evaluation_failed"}},
        {"expreval", {false, "Failed_to_evaluate_expression"}},
        {"exprjac", {false, "Failed_to_evaluate_jacobian_of_expression"}},
        {"evalillcont", {true, "Illegal_evaluation_context"}},
        {"funeval", {true, "Internal_error_in_function_evaluation"}},
        {"extrinterp", {false, "Extrusion_coupling_operator_interpolation_failed"}},
        {"contmap", {false, "Contact_search_for_master_point_failed"}},
        {"extrmap", {false, "Search_for_source_points_failed"}},
        {"interiorbnd", {false, "Variable_not_available_on_interior_mesh_boundaries"}},
        {"virtualface", {false, "Variable_not_available_on_virtual_faces"}},
        {"meshparam", {false, "The_mesh_does_not_contain_parameter_information"}},
        {"testcoljac", {true, "Cannot_evaluate_column_jacobian_of_test_operator"}},
        {"solspec", {true, "Solution_specification_nonscalar_or_out_of_range"}},
        {"solref", {true, "The_with_operator_cannot_be_used_in_this_context"}},
        {"atsolref", {true, "The_at_operator_cannot_be_used_in_this_context"}},
        {"withsoltype", {true, "The_with_operator_cannot_be_used_with_a_stationary_solution"}},
        {"withsolnonint", {true, "The_with_operator_must_specify_solution_as_integer"}},
        {"atsoltype", {true, "The_at_operator_can_only_be_used_with_time-dependent_solutions"}},
        {"kerneleval", {false, "Evaluation_error_in_convolution_kernel"}},
        {"kernelint", {false, "Internal_error_in_convolution_kernel_evaluation"}},
        {"kernelk", {false, "Illegal_wave_number_expression_in_kernel_evaluation"}},
        {"kernelarg", {false, "Illegal_destination_coordinates_in_kernel_evaluation"}},
        {"kernelm", {false, "Illegal_azimuthal_wave_number_expression_in_kernel_evaluation"}},
        {"circvar", {true, "Circular_variable_dependency_detected"}},
        {"circfun", {true, "Circular_function_dependency"}},
        {"substsyntax", {true, "Syntax_error_in_subst_operator"}},
        {"shapeeval", {false, "Failed_to_evaluate_shape_function"}},
        {"shapejac", {false, "Failed_to_evaluate_shape_function_jacobian"}},
        {"shapejac2", {false, "Failed_to_evaluate_shape_function_double_jacobian"}},
        {"shapetvarsmult", {false, "Failed_to_evaluate_shape_function_time_derivative_multiplier"}},
        {"shapetvarsmultnotscalar", {false, "Shape_function_time_derivative_multiplier_not_scalar"}},
        {"prevtimespec", {false, "Previous_time_step_must_be_a_non_negative_integer"}},
        {"prevtimeoverflow", {false, "Previous_time_step_not_stored"}},
        {"prevnotime", {false, "Previous_time_step_operator_used_in_a_problem_without_time_dependence"}},
        {"bdforder", {false, "Order_not_supported_for_the_bdf_operator"}},
        {"meandim", {false, "Mean_operator_can_only_be_used_on_entities_of_lower_dimension"}},
        {"meannotadj", {false, "Mean_operator_requires_a_meshed_adjacent_entity_of_higher_dimension_when_evaluated_on_points_and_edges"}},
        {"sidedim", {false, "Side_operator_can_only_be_used_on_entities_of_lower_dimension"}},
        {"sidenotadjdom", {false, "Side_operator_evaluated_on_boundary_not_adjacent_to_given_domain_number"}},
        {"sidenotadjbnd3d", {false, "Side_operator_evaluated_on_edge_not_adjacent_to_given_boundary_number"}},
        {"sidenotadjbnd2d", {false, "Side_operator_evaluated_on_point_not_adjacent_to_given_boundary_number"}},
        {"sidenotadjedg", {false, "Side_operator_evaluated_on_point_not_adjacent_to_given_edge_number"}},
        {"limerror", {false, "Limits_of_operator_nonconstant_complex_or_out_of_range"}},
        {"timeinttol", {false, "Tolerance_of_time_integral_operator_must_be_a_positive_constant"}},
        {"nphases", {false, "Number_of_phases_must_be_a_positive_constant"}},
        {"isdeferr", {false, "Argument_of_isdefined_operator_must_be_a_variable_name"}},
        {"postvar", {false, "Postprocessing_variable_encountered_while_assembling_equations"}},
        {"negativeradius", {false, "Radius_must_be_non-negative_real_number"}},
        {"bemcplxkercoeff", {false, "Complex_BEM_kernel_coefficient"}},
        {"beminvcoeff", {false, "BEM_invalid_coefficient"}},
        {"beminvsym", {false, "BEM_coefficient_component_inconsistent_with_symmetry"}},
        {"beminvsym2", {false, "BEM_invalid_symmetry_position"}},
        {"beminvsym3", {false, "BEM_invalid_symmetry_position.Entities_found_on_both_sides_of_the_symmetry_plane"}},
        {"beminvinfval", {false, "BEM_invalid_expression_for_asymptotic_value_at_infinity"}},
        {"bemkerfail", {false, "Failed_to_evaluate_BEM_kernel"}},
        {"bemzeroccoeff", {false, "Zero_BEM_c_coefficient"}},
        {"elplasticfail", {false, "Failed_to_compute_elasto-plastic_strain_variables"}},
        {"elplasticnoconv", {false, "Iteration_for_finding_elasto-plastic_strain_variables_did_not_converge"}},
        {"plasticdep", {false, "Plasticity_expressions_are_not_allowed_to_depend_on_plasticity_variables_in_other_points"}},
        {"plasticfun", {false, "Failed_to_evaluate_input_to_plasticity_evaluations"}},
        {"elplasticlambda", {false, "The_computed_plastic_multiplier_is_negative"}},
        {"illegalargument", {false, "Argument_is_not_constant_or_out_of_range"}},
        {"domnotfound", {false, "Adjacent_entity_not_found"}},
        {"meshnotfound", {false, "Entity_not_adjacent_or_not_meshed"}},
        {"wrongdim", {false, "Operator_not_defined_on_call_dimension"}},
        {"wrongent", {false, "Operator_not_defined_on_call_entity"}},
        {"extvarinit", {false, "Error_initializing_external_variables_interface"}},
        {"extvarerr", {false, "Error_evaluating_external_variables"}},
        {"extvarid", {false, "Unknown_external_variable_identifier"}},
        {"extvarinputunknown", {false, "Unknown_external_variable_input_expression_identifier"}},
        {"extvarinputfailed", {false, "Input_expression_for_external_variables_failed"}},
        {"undefvar", {false, "Undefined_variable"}},
        {"undeffun", {false, "Undefined_function"}},
        {"emptyinterval", {false, "Lower_limit_exceeds_upper_limit"}},
        {"noradgroup", {false, "The_following_boundaries_do_not_belong_to_any_radiation_group._Try_adding_them_to_the_appropriate_groups_or_clear_the_Use_radiation_groups_check_box_in_the_main_node_of_the_interface"}},
        {"vfupdatefailure", {false, "Failed_to_evaluate_expression_controlling_update_of_view_factors"}},
        {"intop_inv_lim", {false, "Integration_operator_invalid_limits"}},
        {"intop_inv_tol", {false, "Integration_operator_invalid_value_for_relative_tolerance"}},
        {"intop_inv_var", {false, "Integration_operator_invalid_integration_variable"}},
        {"intop_ev_tol", {false, "Integration_operator_failed_to_evaluate_relative_tolerance"}},
        {"intop_ev_int", {false, "Integration_operator_failed_to_evaluate_integrand"}},
        {"intop_ev_u", {false, "Integration_operator_failed_to_evaluate_upper_limit"}},
        {"intop_ev_l", {false, "Integration_operator_failed_to_evaluate_lower_limit"}},
        {"interpneg", {false, "Interpolation_distances_must_be_nonnegative_real_numbers"}},
        {"callbackerr", {false, "Internal_callback_error"}},
        {"withsoltag", {false, "First_argument_of_withsol_operator_should_be_a_solution_tag"}},
        {"withsolpname", {false, "Argument_should_be_a_parameter_name"}},
        {"withsolinvalidpar", {false, "Unknown_parameter_name"}},
        {"withsolduplpar", {false, "Duplicate_specification_of_parameter"}},
        {"withsolind", {false, "Parameter_index_is_nonconstant_or_not_an_integer"}},
        {"withsolval", {false, "Parameter_value_is_nonconstant"}},
        {"withsolindrange", {false, "Parameter_index_is_out_of_range"}},
        {"withsolinconsist", {false, "Inconsistent_parameter_values_or_indices_specified"}},
        {"withsolinvalidpval", {false, "Invalid_value_specified_for_parameter"}},
        {"withsolgeom", {false, "Matching_geometry_could_not_be_found_in_the_specified_solution"}},
        {"invalidsoltag", {false, "Unknown_solution"}},
        {"solnotavailable", {false, "Solution_not_available"}},
        {"setindnosupp", {false, "This_use_of_setind_operator_is_not_supported_try_using_setval_instead"}},
        {"cvarinterp", {false, "Coupling_variable_interpolation_failed"}},
        {"elstrsynt", {true, "ElemTree_syntax_error"}},
        {"shellcomp", {true, "Structural_shells_are_only_compatible_with_triangular_meshes"}},
        {"geomsorder", {true, "Geometry_shape_order_not_constant"}},
        {"shinfoobj", {true, "ShapeInfo_object_not_found"}},
        {"dupvarname", {true, "Duplicate_variable_name"}},
        {"xdcontext", {false, "Invalid_extra_dimension_evaluation_context"}},
        {"xdxind", {false, "No_definition_for_variable_in_extra_dimension_domain"}},
        {"xdreacf2", {false, "Only_single_argument_operator_supported_for_extra_dimensions"}},
        {"unknownfield", {true, "Unknown_field"}},
        {"varopusage", {false, "Unsupported_var_operator_usage"}},
        {"nolinpoint", {false, "No_stored_linpoint_data"}},
        {"nolintotal", {false, "No_stored_lintotal_data"}},
        {"noadjdata", {false, "No_stored_adj_data"}},
        {"noresidualdata", {false, "No_stored_residual_data"}},
        {"nofsensdata", {false, "No_stored_fsens_data"}},
        {"fsensscale", {false, "fsens_cannot_be_used_with_scaled_solution"}},
        {"fsensimag", {false, "fsensimag_not_defined_for_real_valued_control"}},
        {"bndfluxvar", {false, "Boundary_flux_can_only_be_evaluated_for_dependent_variables"}},
        {"bndfluxdim", {false, "Boundary_flux_can_only_be_evaluated_on_boundaries"}},
        {"bndfluxerr", {false, "Boundary_flux_evaluation_failed"}},
        {"limnonreal", {false, "The_index_limits_in_sum_must_be_real_numbers"}},
        {"indexvar", {false, "Invalid_index_variable_for_summation_operator"}},
        {"psnotstored", {false, "The_particle_status_has_not_been_stored"}},
        {"evalwronggeom", {false, "Evaluation_on_wrong_geometry"}},
        {"mapsearchdim", {false, "Wrong_map_search_dimension"}},
        {"meshsearchdim", {false, "Inconsistent_search_mesh_dimension"}},
        {"coordevalfail", {false, "Coordinate_evaluation_failed"}},
        {"coordevalcmplx", {false, "Complex_number_found_in_coordinate_evaluation"}},
        {"contdim", {false, "Contact_operators_can_only_be_evaluated_on_boundaries"}},
        {"opaque", {false, "Radiation_requires_one_opaque_adjacent_domain"}},
        {"evalnomesh", {false, "Evaluation_outside_of_mesh_not_supported"}},
        {"evalnosel", {false, "Evaluation_on_empty_set_not_supported"}},
        {"logiccpl", {false, "Failed_to_evaluate_logical_expression_for_coupling_operator"}},
        {"nomeshfail", {false, "The_operator_requires_the_following_boundaries_to_be_meshed"}},
        {"selnomesh", {false, "Source_selection_not_meshed"}},
        {"numcoordedim", {false, "Number_of_coordinates_must_match_element_dimension"}},
        {"lcoordconst", {false, "Local_coordinate_values_must_be_constants"}},
        {"primnotsupp", {false, "Evaluation_not_supported_when_reusing_primary_particles"}},
        {"expropundef", {false, "The_operator_is_not_defined_in_the_specified_selection"}},
        {"gpevalopgporder", {false, "Gauss_point_order_should_be_a_constant_non_negative_integer"}},
        {"gpevalopexorder", {false, "Extrapolation_order_should_be_a_constant_integer_larger_or_equal_to_minus_one"}},
        {"vectormismatch", {false, "Vector_ranges_in_expression_have_different_lengths"}},
        {"non_neg_int", {false, "The_argument_must_be_a_non_negative_integer"}},
        {"non_neg_int_1", {false, "The_first_argument_must_be_a_non_negative_integer"}},
        {"non_neg_int_2", {false, "The_second_argument_must_be_a_non_negative_integer"}},
        {"pos_int_2", {false, "The_second_argument_must_be_a_positive_integer"}},
        {"int_2", {false, "The_second_argument_must_be_an_integer"}},
        {"int_1_2", {false, "The_first_and_second_arguments_must_be_integers"}},
        {"real_3", {false, "The_third_argument_must_be_real"}},
        {"real_4", {false, "The_fourth_argument_must_be_real"}},
        {"real_3_4", {false, "The_third_and_fourth_arguments_must_be_real"}},
        {"scalar_1", {false, "The_first_argument_must_have_a_constant_value"}},
        {"scalar_2", {false, "The_second_argument_must_have_a_constant_value"}},
        {"stddev_arg_not_string", {false, "First_argument_to_stddev_must_be_a_string"}},
        {"stddev_unsupported_op", {false, "Operator_argument_not_supported_by_stddev"}},
        {"stddev_undefined_op", {false, "Operator_argument_in_stddev_is_undefined_or_missing_scope"}},
        {"nan", {false, "Unexpected_NaN"}},
        {"exprnan", {false, "Expression_evaluates_to_NaN"}},
        {"funnan", {false, "Function_evaluation_returns_undefined_numerical_value"}},
        {"opnan", {false, "Operator_evaluation_returns_undefined_numerical_value"}},
        {"varnan", {false, "Variable_evaluates_to_undefined_numerical_value"}},
        {"impl", {false, "Unimplemented_function"}},
        {"sqrt", {false, "Sqrt_of_negative"}},
        {"log", {false, "Log_of_negative"}},
        {"mod", {false, "No_complex_mod"}},
        {"pow", {false, "Power_of_negative"}},
        {"pow_zero", {false, "Power_of_zero"}},
        {"div", {false, "Division_by_zero"}},
        {"trans", {false, "No_complex_transition_functions"}},
        {"bessel_cmplx", {false, "The_first_argument_to_a_Bessel_function_must_be_real"}},
        {"bessel_range", {false, "Negative_argument_in_real_evaluation_of_Bessel_function"}},
        {"range", {false, "Real_argument_out_of_range"}},
        {"inline", {false, "Error_in_user_defined_function"}},
        {"unexpcmplx", {false, "Unexpected_complex_value_in_user_defined_function"}},
        {"undef_func", {true, "Unknown_function"}},
        {"callback", {false, "Error_in_external_function"}},
        {"interp_cmplx", {false, "Complex_interpolation_point_found"}},
        {"erf", {false, "No_complex_erf"}},
        {"piecewise_cmplx", {false, "No_complex_piecewise_functions"}},
        {"piecewise_range", {false, "Piecewise_function_out_of_range"}},
        {"gamma", {false, "The_gamma_function_is_only_defined_for_non-negative_real_arguments"}},
        {"psifirst", {false, "The_first_argument_to_the_psi_function_must_be_a_non-negative_real-number"}},
        {"psisecond", {false, "The_second_argument_to_the_psi_function_must_be_a_non-negative_integer"}},
        {"capeopenfun", {false, "Error_evaluating_thermodynamics_function"}},
        {"round_prec", {false, "Invalid_precision_specification"}},
        {"binomial_bad_val", {false, "The_second_argument_to_the_binomial_function_cannot_be_larger_than_the_first_argument"}},
        {"zernike_bad_val", {false, "The_absolute_value_of_the_second_argument_cannot_be_larger_than_the_first_argument"}},
        {"sensidx", {false, "The_degree_of_freedom_index_for_the_sensitivity_parameter_must_be_a_number_greater_than_or_equal_to_1"}},
        {"rangedeffail", {false, "Evaluation_of_argument_of_range_operator_failed"}},
        {"rangedefinvalid", {false, "Argument_of_range_operator_must_be_a_real_scalar"}},
        {"rangestepzero", {false, "Step_argument_of_range_operator_must_be_nonzero"}},
        {"rangespecinvalid", {false, "Invalid_range_specification"}},
        {"rangemaxelems", {false, "Maximum_number_of_range_elements_exceeded"}},
        {"custom", {false, ERRINFO_USE_CUSTOM_ERROR_MESSAGE}},
    };
}

// Maps the names accepted by ErrInfo::operator[] to the parameter names shown in the exception.
// The names of "sdim" and "meshint" are empty because addLineInfoParams uses these values without
// writing them. "customerr" must keep the name that keyOf searches for, and a new parameter needs
// a row here before it can be assigned.
ErrInfo::TagTable ErrInfo::initTags() {
    return {
        {"var", "Variable"},
        {"op", "Operator"},
        {"par", "Parameter"},
        {"geom", "Geometry"},
        {"sdim", ""},
        {"edim", "Dimension"},
        {"doms", "Domain_group"},
        {"meshint", ""},
        {"exprs", "Expression"},
        {"arg", "Argument"},
        {"fun", "Function"},
        {"defexpr", "Defined_as"},
        {"failed", "Destination_coordinates"},
        {"substvar", "Illegal_substitution_variable_name"},
        {"tag", "Tag"},
        {"index", "Index"},
        {"value", "Value"},
        {"eldomgrp", "Element_domain_group"},
        {"exprnum", "Expression_number"},
        {"frame", "Frame"},
        {"logexpr", "Logical_expression"},
        {"shapefcn", "Shape_function"},
        {"errmsg", "Error_message"},
        {"prod", "Product_geometry"},
        {"size", "Size"},
        {"customerr", ERRINFO_CUSTOM_ERROR_MESSAGE},
    };
}

// Each constructor that takes a key forwards the position and the translated message to
// qnbase::Exception and keeps the structured record next to it. The forms differ only in how
// parameters and details are supplied; makeException uses this one to name an unknown identifier.
WrapperExc::WrapperExc(const std::string& file, int line, std::string key, const std::string& name,
                       const std::string& value, const ErrInfo& cause)
    : qnbase::Exception(file, line, key, name, value), cause_(cause) {}

WrapperExc::WrapperExc(const std::string& file, int line, std::string key, const qnbase::ParamList& params,
                       const std::string& detail, const ErrInfo& cause)
    : qnbase::Exception(file, line, key, params, detail), cause_(cause) {}

WrapperExc::WrapperExc(const std::string& file, int line, std::string key, const qnbase::ParamList& params,
                       const ErrInfo& cause)
    : qnbase::Exception(file, line, key, params), cause_(cause) {}

WrapperExc::WrapperExc(const std::string& file, int line, std::string key, const ErrInfo& cause)
    : qnbase::Exception(file, line, key), cause_(cause) {}

// Carries the record alone: the base is default constructed, so no position or key is taken from
// the entries.
WrapperExc::WrapperExc(const ErrInfo& cause) : cause_(cause) {}

WrapperExc::WrapperExc(const WrapperExc& other) = default;

WrapperExc& WrapperExc::operator=(const WrapperExc& other) = default;

WrapperExc::~WrapperExc() = default;

// Gives a handler the untranslated entries, whose identifiers, fatal flags and folded repeats
// cannot be read back from the message text.
const ErrInfo& WrapperExc::getCause() const {
    return cause_;
}

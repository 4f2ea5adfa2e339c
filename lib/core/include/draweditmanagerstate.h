// DrawEditManagerState, the client-side mirror of a sketch draw-and-edit manager's state kept by
// the Java sketch bindings, and ICGClientState, the client state of a constraint-geometry
// draw-edit library to which it hands the exchange over.
#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <vector>

#include "draweditmanagerupdatedata.h"
#include "tvgeom_export.h"

class DrawEditManagerState;

// Implemented outside this system by a constraint-geometry draw-edit library.
class TVGEOM_API ICGClientState {
public:
    virtual ~ICGClientState();
    // The client's pending update data, empty when there is none; may set code.
    virtual std::shared_ptr<qnutil::DrawEditManagerUpdateData> getEventData(int& code) = 0;
    // Applies incoming update data to the client state.
    virtual void applyEventData(const qnutil::DrawEditManagerUpdateData& data, DrawEditManagerState& state) = 0;
};

// What the client knows of the free-drawing features (byte data by feature id, kept without
// interpretation), the visible objects and the existing symbols, and optionally a
// constraint-geometry client state. Outgoing update data are stamped from one process-wide
// revision counter and incoming data are accepted only with the current revision.
//
// A copy copies the maps and the id list and shares the client state. One state is used by one
// thread at a time. The counter is atomic, so concurrent stampings hand out distinct
// revisions, but whether incoming data is current is only meaningful when the callers
// serialise stamping (getEventData, getSelectionDiffEventData, setRevision) against checking
// (applyEventData).
class TVGEOM_API DrawEditManagerState {
public:
    using VisibleObjectMap = ::FreeDEMUpdateData::VisibleObjectMap;
    using FeatureByteMap = ::FreeDEMUpdateData::FeatureByteMap;

    DrawEditManagerState();
    DrawEditManagerState(const DrawEditManagerState& other);
    DrawEditManagerState& operator=(const DrawEditManagerState& other);
    ~DrawEditManagerState();

    // Replaces the client state; an empty pointer removes it.
    void setCGClientState(std::shared_ptr<ICGClientState> state);
    ICGClientState* getCGClientState() { return clientState_.get(); }
    const ICGClientState* getCGClientState() const { return clientState_.get(); }

    const VisibleObjectMap& getVisibleObjectIDs() const { return visibleObjectIds_; }
    const qnvec::Vector<int>& getExistingSymbolIDs() const { return existingSymbolIds_; }
    const FeatureByteMap& getFreeDrawEditFeatureByteData() const { return featureByteData_; }

    // Each list maps its first element to the rest (a later list with the same key wins; an
    // empty list is skipped); the map is rebuilt from the lists and the symbol ids become ids.
    void setVisibleObjectIDs(const std::vector<std::vector<int>>& lists, const std::vector<int>& ids);
    void setFeatureByteData(int id, const std::vector<unsigned char>& bytes);
    // A copy of the feature's bytes; empty when it has none.
    std::vector<unsigned char> getFeatureByteData(int id) const;
    // Empties the feature byte data; the visible objects and symbol ids stay.
    void clearFreeDrawEditState();
    // Has no effect.
    void featureDeleteUnused(const std::vector<int>& ids);

    // Advances the process-wide revision by one and writes the new value into data.
    void setRevision(qnutil::DrawEditManagerUpdateData& data);
    // With a client state: data becomes the client's pending data, stamped, and -1 is
    // returned; when the client has none, the client state is removed and the code it set
    // (-1 when none) is returned. Without one: data must hold a FreeDEMUpdateData, which
    // receives the visible objects and the feature byte data and is stamped; -1. Otherwise
    // "Internal_geometry_error" with a detail naming FreeDEMUpdateData, nothing changed.
    int getEventData(std::shared_ptr<qnutil::DrawEditManagerUpdateData>& data);
    // False, nothing changed, unless data carries the current revision. Then the client state
    // applies it, or, without one, data must be a FreeDEMUpdateData whose feature byte data
    // replace this state's ("Internal_geometry_error" naming FreeDEMUpdateData otherwise).
    bool applyEventData(const qnutil::DrawEditManagerUpdateData& data);
    // A new, stamped SelectionDEMUpdateData with the integer fields 0, a, b and c, its first id
    // list a copy of second and its second a copy of first (crosswise), and its flag.
    std::shared_ptr<qnutil::DrawEditManagerUpdateData> getSelectionDiffEventData(int a, int b, int c,
                                                                                 const std::vector<int>& first,
                                                                                 const std::vector<int>& second,
                                                                                 bool flag);

    // The revision of the newest stamped data in the process; 0 before the first stamping.
    static int currentRevision() { return revision.load(); }

private:
    static int stamp();

    VisibleObjectMap visibleObjectIds_;
    qnvec::Vector<int> existingSymbolIds_;
    std::shared_ptr<ICGClientState> clientState_;
    FeatureByteMap featureByteData_;

    static std::atomic<int> revision;
};

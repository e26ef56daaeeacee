#pragma once

namespace eng {

// Handle of one NavSurface::UpdateAsync call. Read it on the game thread: it changes only
// at the start of a frame, when the navigation world swaps finished builds in.
class NavUpdateOperation {
public:
    // True once the mesh built for this call is in use, or a mesh made later (by a later
    // call or a bake, which saw the scene after this one), and also once the build was
    // dropped, so nobody waits for ever.
    bool isDone() const { return done_; }
    // The build was dropped instead of put in use: a scene load came first, or its surface
    // was destroyed or switched off.
    bool cancelled() const { return cancelled_; }

private:
    friend class NavigationWorld;
    bool done_ = false;
    bool cancelled_ = false;
};

}  // namespace eng

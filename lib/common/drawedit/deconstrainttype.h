// DEConstraintType, the types of constraint and dimension symbols shared with the
// constraint-geometry library.
#pragma once

// The library interprets the value when it creates a symbol; 404 has no name, and 406 and 411
// to 413 no meaning here.
enum DEConstraintType : int {
    none = 0,
    Position = 400,
    Distance = 401,
    HorizontalDistance = 402,
    VerticalDistance = 403,
    Angle = 405,
    Coincident = 407,
    Perpendicular = 408,
    Tangent = 409,
    EqualDistance = 410,
    TotalEdgeLength = 414,
    Concentric = 415,
    Parallel = 416,
    EqualRadius = 417,
    Radius = 418
};

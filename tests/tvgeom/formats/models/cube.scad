// A cube: 6 faces, 8 vertices, 12 curves.
cube(10);

// A faceted sphere.
sphere(r = 10, $fn = 24);

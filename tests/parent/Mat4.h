#pragma once

// The parent project's own matrix: spheres' name, a different type.
struct Mat4 {
    Mat4();  // every element 2, where spheres' Mat4 starts as the identity
    double m[16];
};

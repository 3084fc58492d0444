/*
 * Fills the matrix with a value no identity element has.
 */
#include "Mat4.h"

Mat4::Mat4() {
    for (double& element : m) {
        element = 2.0;
    }
}

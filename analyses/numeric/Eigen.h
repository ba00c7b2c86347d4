#pragma once
// Eigen-decomposition of a real symmetric matrix by cyclic Jacobi rotations.
// Matrices and vectors are 1-based: a[1][1] is the first element.

// Eigenvalues into d[1..n], eigenvectors into the columns of v[1..n][1..n].
// The part of a above the diagonal is destroyed. Stops after 50 sweeps with
// the values reached. Any n works; the work vectors are sized by n.
void JacobiEigen(double** a, int n, double* d, double** v, int& rotations);

// Sorts the eigenvalues into descending order, moving the columns of v along.
void SortEigen(double* d, double** v, int n);

// kernels: filled in with evaluation.

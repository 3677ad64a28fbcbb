// extrapolation: filled in with evaluation.

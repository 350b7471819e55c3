// Compiled only so that its target precompiles a header for the targets that reuse it.

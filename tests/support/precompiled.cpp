// Nothing of its own: the target it belongs to exists to compile the tests' shared headers.

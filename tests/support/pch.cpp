// The translation unit that carries the test framework's precompiled headers.

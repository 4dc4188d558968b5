// Placeholder so the engine library is never empty.

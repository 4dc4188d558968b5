// Placeholder so the editing library is never empty.

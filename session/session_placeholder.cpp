// Placeholder so the session library is never empty.

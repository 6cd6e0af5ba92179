// The game's application delegate.

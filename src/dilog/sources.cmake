# Sources of dilog/ are added here as they are written.

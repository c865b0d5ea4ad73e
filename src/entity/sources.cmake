# Sources of entity/ are added here as they are written.

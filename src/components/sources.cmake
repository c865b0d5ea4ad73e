# Sources of components/ are added here as they are written.

"""What every object that holds something open in the library shares: close(), the context
manager, and a release when the object is collected or the interpreter exits without close()."""
import weakref


class Resource:
    def _hold(self, release):
        """Registers release() as what close() runs, once."""
        self._finalizer = weakref.finalize(self, release)

    @property
    def closed(self):
        return not self._finalizer.alive

    def close(self):
        """Releases what the object holds; calling it again does nothing."""
        self._finalizer()

    def _require_open(self):
        if self.closed:
            raise ValueError("%s is closed" % type(self).__name__)

    def __enter__(self):
        return self

    def __exit__(self, *exc_info):
        self.close()

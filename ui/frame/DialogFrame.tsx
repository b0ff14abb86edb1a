// The frame of every modal dialog (settings, ship, component and organisation
// details): a full-window backdrop, the dialog labelled by its title, a header
// with the close button. It closes on that button, on Escape anywhere in the
// window and on a mouse press on the backdrop itself (a press inside the
// dialog never closes it, wherever it ends). While open the close button has
// the focus, the page behind does not scroll; on close the focus goes back to
// where it was.
import { useEffect, useId, useRef, type MouseEvent, type ReactNode, type RefObject } from 'react';
import { X } from 'lucide-react';

export interface DialogClasses {
  backdrop: string;
  dialog: string;
  header: string;
}

// The detail dialogs' classes; a dialog of its own family adds a modifier to
// `dialog` ("ship-dialog component-dialog").
export const detailDialogClasses: DialogClasses = {
  backdrop: 'ship-dialog-backdrop',
  dialog: 'ship-dialog',
  header: 'ship-dialog__header',
};

export interface DialogFrameBehaviour {
  // For the close button: it takes the focus on open.
  closeButtonRef: RefObject<HTMLButtonElement | null>;
  // For the backdrop's onMouseDown.
  onBackdropMouseDown: (event: MouseEvent<HTMLElement>) => void;
}

// The frame's behaviour alone, for a dialog that draws its own frame; mount it
// with the dialog, so open and close are mount and unmount.
export function useDialogFrame(onClose: () => void): DialogFrameBehaviour {
  const closeButtonRef = useRef<HTMLButtonElement>(null);
  const latestClose = useRef(onClose);
  latestClose.current = onClose;

  useEffect(() => {
    const previousFocus = document.activeElement instanceof HTMLElement ? document.activeElement : null;
    const previousOverflow = document.body.style.overflow;
    document.body.style.overflow = 'hidden';
    closeButtonRef.current?.focus();
    const onKeyDown = (event: KeyboardEvent) => {
      if (event.key === 'Escape') latestClose.current();
    };
    window.addEventListener('keydown', onKeyDown);
    return () => {
      window.removeEventListener('keydown', onKeyDown);
      document.body.style.overflow = previousOverflow;
      previousFocus?.focus();
    };
  }, []);

  return {
    closeButtonRef,
    onBackdropMouseDown: (event) => {
      if (event.target === event.currentTarget) latestClose.current();
    },
  };
}

export interface DialogFrameProps {
  // The title (the dialog's accessible name) and the small caption above it.
  title: ReactNode;
  caption?: ReactNode;
  // Accessible name and tooltip of the close button ("Close ship details").
  closeLabel: string;
  onClose: () => void;
  classes?: DialogClasses;
  // The title element's id; a generated one by default.
  titleId?: string;
  // Everything below the header.
  children: ReactNode;
}

export function DialogFrame({ title, caption, closeLabel, onClose, classes = detailDialogClasses, titleId, children }: DialogFrameProps) {
  const generatedId = useId();
  const headingId = titleId ?? generatedId;
  const { closeButtonRef, onBackdropMouseDown } = useDialogFrame(onClose);
  return (
    <div className={classes.backdrop} role="presentation" onMouseDown={onBackdropMouseDown}>
      <div className={classes.dialog} role="dialog" aria-modal="true" aria-labelledby={headingId}>
        <header className={classes.header}>
          <div>
            {caption !== undefined && <p className="eyebrow">{caption}</p>}
            <h2 id={headingId}>{title}</h2>
          </div>
          <button
            ref={closeButtonRef}
            type="button"
            className="icon-button"
            aria-label={closeLabel}
            title={closeLabel}
            onClick={onClose}
          >
            <X size={18} aria-hidden />
          </button>
        </header>
        {children}
      </div>
    </div>
  );
}

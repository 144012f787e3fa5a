import { type RefObject, useEffect, useRef } from 'react';

/** True while the component is shown, so late answers of a gone component can be dropped. */
export function useMountedRef(): RefObject<boolean> {
  const mounted = useRef(false);
  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);
  return mounted;
}
